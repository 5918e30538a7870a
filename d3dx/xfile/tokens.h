#pragma once
// The token streams of the .x body after its header: text, or binary with
// 16-bit token codes. Both yield the same tokens; binary numbers come in runs
// (integer and float lists) that the parser takes apart value by value.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "d3dx/ascii.h"
#include "d3dx/xfile/text_number.h"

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

  // Text only, for the runs of numbers that make up most of a mesh: from the
  // look-ahead on, up to `count` values of the form  number separators  where
  // separators are ';' and ',' (never two commas in a row). Each number goes to
  // `take` as an XTextNumber; it returns false to stop before it. Stops early at
  // anything else (a comment, a missing separator, the end), leaving that for
  // the token-by-token reading to deal with. Returns how many values it read.
  template <typename Take>
  uint64_t TextNumberRun(uint64_t count, Take&& take);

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

template <typename Take>
uint64_t XTokenStream::TextNumberRun(uint64_t count, Take&& take) {
  if (binary || (ahead.kind != XTokenKind::kInteger && ahead.kind != XTokenKind::kFloat)) return 0;
  using ascii::IsSpace;
  size_t p = ahead.offset;
  uint64_t done = 0;
  while (done < count) {
    const XTextNumber number = ScanTextNumber(data, p, size);
    if (number.text.empty()) break;
    // Its separators, with the blanks between them.
    size_t s = p + number.text.size();
    bool any = false, lastComma = false, doubleComma = false;
    // Mostly one separator and the next number right after it.
    if (s + 1 < size && ascii::Is(data[s], ascii::kSeparator) &&
        !ascii::Is(data[s + 1], ascii::kSpace | ascii::kSeparator)) {
      any = true, ++s;
    } else {
      // Else mostly the ";," that ends an item of a list, then the line's end.
      if (s + 1 < size && data[s] == ';' && data[s + 1] == ',') any = lastComma = true, s += 2;
      for (;;) {
        while (s < size && IsSpace(data[s])) ++s;
        if (s >= size || !ascii::Is(data[s], ascii::kSeparator)) break;
        const bool comma = data[s] == ',';
        if (comma && lastComma) {
          doubleComma = true;
          break;
        }
        lastComma = comma;
        any = true;
        ++s;
      }
    }
    if (!any || doubleComma) break;
    if (s < size && (data[s] == '#' || data[s] == '/')) break;  // a comment: the tokens see to it
    if (!take(number)) break;
    ++done;
    p = s;
  }
  if (done > 0) {
    at = p;
    ahead = Read();
  }
  return done;
}
