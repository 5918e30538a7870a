#pragma once
// The token streams of the .x body after its header: text, or binary with
// 16-bit token codes. Both yield the same tokens; binary numbers come in runs
// (integer and float lists) that the parser takes apart value by value.
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// A number of the text as TextNumberRun finds it.
struct XTextNumber {
  std::string_view text;
  bool fraction = false;  // a point or an exponent
  bool plain = false;     // at most nine digits and nothing else: `value` holds them
  // At most nine digits, with a sign or a point or both and no exponent: `value` holds
  // the digits as one number, `after` of them after the point.
  bool decimal = false;
  uint8_t after = 0;
  uint32_t value = 0;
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

namespace xtext {
// Character classes by table: the number runs test every character.
enum : uint8_t { kDigit = 1, kSpace = 2, kSeparator = 4 };
constexpr auto kClasses = [] {
  struct Table {
    uint8_t of[256] = {};
  } t;
  for (int c = '0'; c <= '9'; ++c) t.of[c] = kDigit;
  for (int c : {' ', '\t', '\n', '\v', '\f', '\r', '\0'}) t.of[c] = kSpace;
  t.of[static_cast<int>(';')] = t.of[static_cast<int>(',')] = kSeparator;
  return t;
}();
inline bool IsDigit(uint8_t c) { return kClasses.of[c] & kDigit; }
inline bool IsSpace(uint8_t c) { return kClasses.of[c] & kSpace; }
}  // namespace xtext

template <typename Take>
uint64_t XTokenStream::TextNumberRun(uint64_t count, Take&& take) {
  if (binary || (ahead.kind != XTokenKind::kInteger && ahead.kind != XTokenKind::kFloat)) return 0;
  using xtext::IsDigit;
  using xtext::IsSpace;
  size_t p = ahead.offset;
  uint64_t done = 0;
  // The digits from e on, added to *value (which wraps past nine of them); moves e past
  // them and returns how many there were.
  auto readDigits = [&](size_t& e, uint32_t& value) {
    static constexpr uint32_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    size_t count = 0;
    for (;;) {
      size_t n = 0;
      if (size - e >= 8) {
        // Where the digits end, eight characters at once: a character is not one
        // when, less '0', it is 10 or more.
        uint64_t eight;
        std::memcpy(&eight, data + e, 8);
        if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) eight = __builtin_bswap64(eight);
        const uint64_t x = eight ^ 0x3030303030303030ull;
        const uint64_t others = ((x + 0x7676767676767676ull) | x) & 0x8080808080808080ull;
        n = others ? static_cast<size_t>(__builtin_ctzll(others)) / 8 : 8;
        if (n <= 2) {  // one or two digits go quicker one by one
          for (size_t i = 0; i < n; ++i) value = value * 10 + (data[e + i] - '0');
        } else {
          // The n digits as one number, also eight at once: shifted up behind leading
          // zeros, then pairs, fours and eights of digits joined.
          uint64_t d = x << (8 * (8 - n));
          d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFull;
          d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFull;
          d = (d * 10000 + (d >> 32)) & 0xFFFFFFFFull;
          value = value * kPowers[n] + static_cast<uint32_t>(d);
        }
      } else {
        while (e + n < size && IsDigit(data[e + n])) ++n;
        for (size_t i = 0; i < n; ++i) value = value * 10 + (data[e + i] - '0');
      }
      e += n, count += n;
      if (n < 8) return count;
    }
  };
  while (done < count) {
    // The number, scanned as ReadText scans it.
    const size_t begin = p;
    size_t e = p;
    if (e < size && (data[e] == '-' || data[e] == '+')) ++e;
    uint32_t value = 0;
    size_t digits = readDigits(e, value);
    const bool plain = e == begin + digits && digits <= 9;
    bool fraction = false, exponent = false;
    size_t after = 0;
    if (e < size && data[e] == '.') {
      fraction = true;
      ++e;
      after = readDigits(e, value);
      digits += after;
    }
    if (digits == 0) break;
    if (e < size && (data[e] == 'e' || data[e] == 'E')) {
      size_t x = e + 1;
      if (x < size && (data[x] == '-' || data[x] == '+')) ++x;
      if (x < size && IsDigit(data[x])) {
        fraction = exponent = true;
        while (x < size && IsDigit(data[x])) ++x;
        e = x;
      }
    }
    // Its separators, with the blanks between them.
    size_t s = e;
    bool any = false, lastComma = false, doubleComma = false;
    // Mostly one separator and the next number right after it.
    if (s + 1 < size && (xtext::kClasses.of[data[s]] & xtext::kSeparator) &&
        !(xtext::kClasses.of[data[s + 1]] & (xtext::kSpace | xtext::kSeparator))) {
      any = true, ++s;
    } else {
      // Else mostly the ";," that ends an item of a list, then the line's end.
      if (s + 1 < size && data[s] == ';' && data[s + 1] == ',') any = lastComma = true, s += 2;
      for (;;) {
        while (s < size && IsSpace(data[s])) ++s;
        if (s >= size || !(xtext::kClasses.of[data[s]] & xtext::kSeparator)) break;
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
    const std::string_view text(reinterpret_cast<const char*>(data + begin), e - begin);
    const bool decimal = !exponent && digits <= 9;
    if (!take(XTextNumber{text, fraction, plain && !fraction, decimal, static_cast<uint8_t>(after), value})) break;
    ++done;
    p = s;
  }
  if (done > 0) {
    at = p;
    ahead = Read();
  }
  return done;
}
