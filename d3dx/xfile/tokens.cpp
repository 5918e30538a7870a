/*
 * Cuts the body of a .x file into tokens, from text or from 16-bit codes, so that the parser sees
 * one kind of stream. The constructor reads the first token into `ahead`; Next and Skip then hand
 * that token on and read the one after it. Read picks the text or the binary reader, and both work
 * from `at`, which lies just past the look-ahead. Names, strings, text numbers and list elements
 * are views into the caller's bytes. Errors go through Fail, whose token then stays in `ahead` for
 * good.
 */
#include "d3dx/xfile/tokens.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/little_endian.h"

namespace {

// Binary token codes.
enum : uint16_t {
  // A code outside this list ends the stream with an error, in the default case of ReadBinary.
  kBinName = 1,
  kBinString = 2,
  kBinInteger = 3,
  kBinGuid = 5,
  kBinIntegerList = 6,
  kBinFloatList = 7,
  kBinOpenBrace = 10,
  kBinCloseBrace = 11,
  kBinOpenParen = 12,
  kBinCloseParen = 13,
  kBinOpenBracket = 14,
  kBinCloseBracket = 15,
  kBinOpenAngle = 16,
  kBinCloseAngle = 17,
  kBinDot = 18,
  kBinComma = 19,
  kBinSemicolon = 20,
  kBinTemplate = 31,
  kBinWord = 40,
  kBinDword = 41,
  kBinFloat = 42,
  kBinDouble = 43,
  kBinChar = 44,
  kBinUchar = 45,
  kBinSword = 46,
  kBinSdword = 47,
  kBinVoid = 48,
  kBinLpstr = 49,
  kBinUnicode = 50,
  kBinCstring = 51,
  kBinArray = 52,
};

// `primitive` has a meaning only when `kind` is kPrimitive; the other entries fill it with kVoid.
struct Keyword {
  const char* text;
  XTokenKind kind;
  XPrimitive primitive;
};

// Compared without regard to case, so "dword" is the keyword too, and no text name can be spelled
// like one of these words.
constexpr Keyword kKeywords[] = {
    {"template", XTokenKind::kTemplate, XPrimitive::kVoid},   {"array", XTokenKind::kArray, XPrimitive::kVoid},
    {"WORD", XTokenKind::kPrimitive, XPrimitive::kWord},      {"DWORD", XTokenKind::kPrimitive, XPrimitive::kDword},
    {"FLOAT", XTokenKind::kPrimitive, XPrimitive::kFloat},    {"DOUBLE", XTokenKind::kPrimitive, XPrimitive::kDouble},
    {"CHAR", XTokenKind::kPrimitive, XPrimitive::kChar},      {"UCHAR", XTokenKind::kPrimitive, XPrimitive::kUchar},
    {"BYTE", XTokenKind::kPrimitive, XPrimitive::kUchar},     {"SWORD", XTokenKind::kPrimitive, XPrimitive::kSword},
    {"SDWORD", XTokenKind::kPrimitive, XPrimitive::kSdword},  {"ULONGLONG", XTokenKind::kPrimitive, XPrimitive::kDword},
    {"STRING", XTokenKind::kPrimitive, XPrimitive::kString},  {"LPSTR", XTokenKind::kPrimitive, XPrimitive::kString},
    {"CSTRING", XTokenKind::kPrimitive, XPrimitive::kString}, {"UNICODE", XTokenKind::kPrimitive, XPrimitive::kString},
    {"VOID", XTokenKind::kPrimitive, XPrimitive::kVoid},
};

using ascii::IsDigit;
using ascii::IsHex;
using ascii::IsSpace;
bool IsNameStart(uint8_t c) { return ascii::IsLetter(c) || c == '_'; }
// Points and hyphens may follow the first character, so "a.b-1" is one name and yields neither a
// dot nor a number.
bool IsNameChar(uint8_t c) { return IsNameStart(c) || IsDigit(c) || c == '-' || c == '.'; }

}  // namespace

XTokenStream::XTokenStream(const uint8_t* data, size_t size, bool binary, int floatBits, size_t reportBase)
    : data(data), size(size), binary(binary), floatBits(floatBits), reportBase(reportBase) {
  // Read uses the fields set above, so it comes last. From here on Peek is valid; an empty body
  // shows kEnd at once.
  ahead = Read();
}

XToken XTokenStream::Next() {
  // Copied first, since Skip overwrites `ahead`.
  XToken current = ahead;
  Skip();
  return current;
}

void XTokenStream::Skip() {
  // An error or the end repeats forever rather than reading past it.
  if (ahead.kind != XTokenKind::kEnd && ahead.kind != XTokenKind::kError) ahead = Read();
}

std::string XTokenStream::Where(size_t offset) const {
  offset = std::min(offset, size);
  if (binary) {
    char text[40];
    std::snprintf(text, sizeof text, "byte %zu", offset + reportBase);
    return text;
  }
  const size_t line = 1 + std::count(data, data + offset, uint8_t{'\n'});
  return "line " + std::to_string(line);
}

// Keeps the pointer `why`, not a copy, so callers pass string literals. Moving `at` to the end
// makes Left() zero, and `offset` still tells where the bad token began.
XToken XTokenStream::Fail(size_t offset, const char* why) {
  error = why;
  at = size;
  XToken t;
  t.kind = XTokenKind::kError;
  t.offset = static_cast<uint32_t>(offset);
  return t;
}

XToken XTokenStream::Read() { return binary ? ReadBinary() : ReadText(); }

// The first character after the blanks picks the branch. Numbers are tried before the lone dot and
// before names, so ".5" is a number while ".x" is a dot and then a name.
XToken XTokenStream::ReadText() {
  // Blanks and comments ("//" or "#" to the end of the line).
  for (;;) {
    while (at < size && IsSpace(data[at])) ++at;
    if (at < size && (data[at] == '#' || (data[at] == '/' && at + 1 < size && data[at + 1] == '/'))) {
      while (at < size && data[at] != '\n') ++at;
      continue;
    }
    break;
  }
  XToken t;
  t.offset = static_cast<uint32_t>(at);
  // The token still has its default kind, kEnd.
  if (at >= size) return t;

  const uint8_t c = data[at];
  auto single = [&](XTokenKind kind) {
    ++at;
    t.kind = kind;
    return t;
  };
  switch (c) {
    case '{':
      return single(XTokenKind::kOpenBrace);
    case '}':
      return single(XTokenKind::kCloseBrace);
    case '[':
      return single(XTokenKind::kOpenBracket);
    case ']':
      return single(XTokenKind::kCloseBracket);
    case ',':
      return single(XTokenKind::kComma);
    case ';':
      return single(XTokenKind::kSemicolon);
    case '(':
    case ')':
      return single(XTokenKind::kOther);
    default:
      break;
  }

  if (c == '"') {
    // The first quote found ends the string: a backslash does not protect it, and line breaks may
    // lie inside. With the opening quote as the last byte the search length is 0, which gives the
    // error.
    const uint8_t* close = static_cast<const uint8_t*>(std::memchr(data + at + 1, '"', size - at - 1));
    if (close == nullptr) return Fail(at, "string without its closing quote");
    const size_t begin = at + 1;
    const size_t end = static_cast<size_t>(close - data);
    t.kind = XTokenKind::kString;
    t.text = std::string_view(reinterpret_cast<const char*>(data + begin), end - begin);
    at = end + 1;
    return t;
  }

  if (c == '<') {
    // At most 64 hex digits and hyphens are taken, so a stray '<' cannot start a long scan. Their
    // grouping is not checked, and the text leaves out the angle brackets.
    size_t end = at + 1;
    while (end < size && end - at <= 64 && (IsHex(data[end]) || data[end] == '-')) ++end;
    if (end >= size || data[end] != '>') return Fail(at, "malformed GUID");
    t.kind = XTokenKind::kGuid;
    t.text = std::string_view(reinterpret_cast<const char*>(data + at + 1), end - at - 1);
    at = end + 1;
    return t;
  }

  if (IsDigit(c) || c == '-' || c == '+' || (c == '.' && at + 1 < size && IsDigit(data[at + 1]))) {
    const XTextNumber number = ScanTextNumber(data, at, size);
    if (number.text.empty()) return Fail(at, "sign without a number");
    // "5." and "1e3" are floats, "-12" an integer. The number stays as text; `value` is not set.
    t.kind = number.fraction ? XTokenKind::kFloat : XTokenKind::kInteger;
    t.text = number.text;
    at += number.text.size();
    return t;
  }

  if (c == '.') return single(XTokenKind::kDot);

  if (IsNameStart(c)) {
    size_t end = at + 1;
    while (end < size && IsNameChar(data[end])) ++end;
    t.kind = XTokenKind::kName;
    t.text = std::string_view(reinterpret_cast<const char*>(data + at), end - at);
    at = end;
    // The whole name must match, so "templates" stays a name.
    for (const Keyword& k : kKeywords) {
      if (ascii::SameIgnoringCase(t.text, k.text)) {
        t.kind = k.kind;
        t.primitive = k.primitive;
        break;
      }
    }
    return t;
  }

  return Fail(at, "unexpected character");
}

XToken XTokenStream::ReadBinary() {
  XToken t;
  t.offset = static_cast<uint32_t>(at);
  if (at >= size) return t;
  if (size - at < 2) return Fail(at, "file ends inside a token");
  const uint16_t code = ReadLittleEndian16(data + at);
  at += 2;
  // Measured once, after the code. `counted` moves `at`, so a check made after it has to take size
  // - at afresh.
  const size_t left = size - at;

  // A 32-bit count and that many elements, all inside the stream.
  auto counted = [&](size_t elementBytes) -> bool {
    if (left < 4) return false;
    const uint64_t n = ReadLittleEndian32(data + at);
    // The product is 64 bits wide, so a huge count cannot wrap. With 20 bytes left, four 4-byte
    // elements fit (16 of 16), five do not. On failure neither `t` nor `at` has changed.
    if (n * elementBytes > left - 4) return false;
    t.value = static_cast<uint32_t>(n);
    t.text = std::string_view(reinterpret_cast<const char*>(data + at + 4), static_cast<size_t>(n * elementBytes));
    at += 4 + static_cast<size_t>(n * elementBytes);
    return true;
  };
  auto keyword = [&](XTokenKind kind, XPrimitive primitive) {
    t.kind = kind;
    t.primitive = primitive;
    return t;
  };

  switch (code) {
    // Not looked up in kKeywords, as keywords have codes of their own here.
    case kBinName:
      if (!counted(1)) return Fail(t.offset, "name runs past the end of the file");
      t.kind = XTokenKind::kName;
      return t;
    case kBinString: {
      if (!counted(1)) return Fail(t.offset, "string runs past the end of the file");
      if (size - at < 2) return Fail(t.offset, "string without its terminator");
      // The terminator is part of the token, unlike in text, where the separator comes as a token
      // of its own. A three-byte string thus takes 2 + 4 + 3 + 2 = 11 bytes.
      const uint16_t terminator = ReadLittleEndian16(data + at);
      if (terminator != kBinComma && terminator != kBinSemicolon)
        return Fail(t.offset, "string not ended by ';' or ','");
      at += 2;
      t.kind = XTokenKind::kString;
      return t;
    }
    case kBinInteger:
      if (left < 4) return Fail(t.offset, "integer runs past the end of the file");
      t.kind = XTokenKind::kInteger;
      t.value = ReadLittleEndian32(data + at);
      at += 4;
      return t;
    case kBinGuid:
      if (left < 16) return Fail(t.offset, "GUID runs past the end of the file");
      t.kind = XTokenKind::kGuid;
      // The bytes are passed over; `text` stays empty.
      at += 16;
      return t;
    case kBinIntegerList:
      if (!counted(4)) return Fail(t.offset, "integer list runs past the end of the file");
      t.kind = XTokenKind::kIntegerList;
      return t;
    case kBinFloatList:
      // The element size follows the stream's float width: three 64-bit floats take 24 bytes after
      // the count, and `value` is 3.
      if (!counted(static_cast<size_t>(floatBits / 8)))
        return Fail(t.offset, "float list runs past the end of the file");
      t.kind = XTokenKind::kFloatList;
      return t;
    case kBinOpenBrace:
      return keyword(XTokenKind::kOpenBrace, XPrimitive::kVoid);
    case kBinCloseBrace:
      return keyword(XTokenKind::kCloseBrace, XPrimitive::kVoid);
    case kBinOpenBracket:
      return keyword(XTokenKind::kOpenBracket, XPrimitive::kVoid);
    case kBinCloseBracket:
      return keyword(XTokenKind::kCloseBracket, XPrimitive::kVoid);
    case kBinOpenParen:
    case kBinCloseParen:
    case kBinOpenAngle:
    case kBinCloseAngle:
      return keyword(XTokenKind::kOther, XPrimitive::kVoid);
    case kBinDot:
      return keyword(XTokenKind::kDot, XPrimitive::kVoid);
    case kBinComma:
      return keyword(XTokenKind::kComma, XPrimitive::kVoid);
    case kBinSemicolon:
      return keyword(XTokenKind::kSemicolon, XPrimitive::kVoid);
    case kBinTemplate:
      return keyword(XTokenKind::kTemplate, XPrimitive::kVoid);
    case kBinArray:
      return keyword(XTokenKind::kArray, XPrimitive::kVoid);
    case kBinWord:
      return keyword(XTokenKind::kPrimitive, XPrimitive::kWord);
    case kBinDword:
      return keyword(XTokenKind::kPrimitive, XPrimitive::kDword);
    case kBinFloat:
      return keyword(XTokenKind::kPrimitive, XPrimitive::kFloat);
    case kBinDouble:
      return keyword(XTokenKind::kPrimitive, XPrimitive::kDouble);
    case kBinChar:
      return keyword(XTokenKind::kPrimitive, XPrimitive::kChar);
    case kBinUchar:
      return keyword(XTokenKind::kPrimitive, XPrimitive::kUchar);
    case kBinSword:
      return keyword(XTokenKind::kPrimitive, XPrimitive::kSword);
    case kBinSdword:
      return keyword(XTokenKind::kPrimitive, XPrimitive::kSdword);
    case kBinVoid:
      return keyword(XTokenKind::kPrimitive, XPrimitive::kVoid);
    case kBinLpstr:
    case kBinUnicode:
    case kBinCstring:
      return keyword(XTokenKind::kPrimitive, XPrimitive::kString);
    default:
      // The length of an unknown token cannot be told, so there is no way to step over it.
      return Fail(t.offset, "unknown binary token");
  }
}
