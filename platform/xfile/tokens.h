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
  kInteger,  // text: `text` holds the digits; binary: `value`
  kFloat,    // text only: `text` holds the number
  kGuid,
  kIntegerList,  // binary only: `value` 32-bit integers at List()
  kFloatList,    // binary only: `value` floats of the stream's float width at List()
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
  XPrimitive primitive = XPrimitive::kVoid;
  uint32_t value = 0;   // binary: an integer's value, or a list's element count
  uint32_t offset = 0;  // where the token starts
  // Names, strings and text numbers; for a binary list, its elements' bytes.
  // Views into the stream's bytes.
  std::string_view text;

  const uint8_t* List() const { return reinterpret_cast<const uint8_t*>(text.data()); }
};

// One pass over a body of less than 4 GiB, with one token of look-ahead. The
// bytes must outlive it.
class XTokenStream {
 public:
  // `reportBase` is added to binary offsets in Where(): 16 when the body follows
  // the header in the file itself, 0 for an unpacked body.
  XTokenStream(const uint8_t* data, size_t size, bool binary, int floatBits, size_t reportBase);

  const XToken& Peek() const { return ahead; }
  XToken Next();
  void Skip();                               // Next() without the copy
  size_t Left() const { return size - at; }  // bytes not yet read past the look-ahead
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
