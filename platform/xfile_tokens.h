#pragma once
// The token streams of the .x body after its header: text, or binary with
// 16-bit token codes. Both yield the same tokens; binary numbers come in runs
// (integer and float lists) that the parser takes apart value by value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class XTokenKind : uint8_t {
  kEnd,
  kError,
  kName,
  kString,
  kInteger,      // text: `text` holds the digits; binary: `integer`
  kFloat,        // text only: `text` holds the number
  kGuid,
  kIntegerList,  // binary only: `count` 32-bit values at `list`
  kFloatList,    // binary only: `count` floats of the stream's float width at `list`
  kOpenBrace,
  kCloseBrace,
  kOpenBracket,
  kCloseBracket,
  kComma,
  kSemicolon,
  kDot,
  kTemplate,
  kArray,
  kPrimitive,  // a primitive type keyword: `primitive`
  kOther,      // punctuation the grammar never uses
};

enum class XPrimitive : uint8_t {
  kWord,
  kDword,
  kFloat,
  kDouble,
  kChar,
  kUchar,
  kSword,
  kSdword,
  kString,  // STRING, LPSTR, CSTRING and UNICODE: all read as strings
  kVoid,
};

struct XToken {
  XTokenKind kind = XTokenKind::kEnd;
  std::string_view text;  // names, strings and text numbers; views into the stream's bytes
  XPrimitive primitive = XPrimitive::kVoid;
  uint32_t integer = 0;
  const uint8_t* list = nullptr;
  uint32_t count = 0;
  size_t offset = 0;  // where the token starts
};

// One pass over a body, with one token of look-ahead. The bytes must outlive it.
class XTokenStream {
 public:
  // `reportBase` is added to binary offsets in Where(): 16 when the body follows
  // the header in the file itself, 0 for an unpacked body.
  XTokenStream(const uint8_t* data, size_t size, bool binary, int floatBits, size_t reportBase);

  const XToken& Peek() { return ahead; }
  XToken Next();
  bool Binary() const { return binary; }
  int FloatBits() const { return floatBits; }
  const char* ErrorText() const { return error; }  // why the last kError token came
  // "line 12" for text, "byte 0x1f0" for binary: where `offset` lies.
  std::string Where(size_t offset) const;

 private:
  XToken Read();
  XToken ReadText();
  XToken ReadBinary();
  XToken Fail(size_t offset, const char* why);

  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool binary;
  int floatBits;
  size_t reportBase;
  const char* error = "";
  XToken ahead;
};
