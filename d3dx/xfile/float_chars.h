// Floats and doubles read from text as std::from_chars reads them: the shortest
// correctly rounded value, no leading blank or plus sign, no hexadecimal form, and
// out of range when the text is beyond the type's range. Where the standard library
// has no from_chars for floating point, the C library's correctly rounded strtof and
// strtod read a copy of the text, after the same checks.
#pragma once

#include <charconv>
#include <system_error>

#if !defined(__cpp_lib_to_chars)
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#endif

#if defined(__cpp_lib_to_chars)
template <typename Real>
std::from_chars_result RealFromChars(const char* begin, const char* end, Real& value) {
  return std::from_chars(begin, end, value);
}
#else
template <typename Real>
std::from_chars_result RealFromChars(const char* begin, const char* end, Real& value) {
  const char* c = begin;
  if (c < end && *c == '-') ++c;
  // strtod would also take blanks, a plus sign and 0x; from_chars takes none of them.
  const bool startsRight =
      c < end && ((*c >= '0' && *c <= '9') || *c == '.' || *c == 'i' || *c == 'I' || *c == 'n' || *c == 'N');
  const bool hexadecimal = c + 1 < end && c[0] == '0' && (c[1] == 'x' || c[1] == 'X');
  if (!startsRight || hexadecimal) return {begin, std::errc::invalid_argument};

  char shortCopy[64];
  std::string longCopy;
  const size_t length = static_cast<size_t>(end - begin);
  const char* text = shortCopy;
  if (length < sizeof shortCopy) {
    std::memcpy(shortCopy, begin, length);
    shortCopy[length] = '\0';
  } else {
    longCopy.assign(begin, end);
    text = longCopy.c_str();
  }
  char* stop = nullptr;
  errno = 0;
  Real read;
  if constexpr (sizeof(Real) == sizeof(float)) {
    read = std::strtof(text, &stop);
  } else {
    read = std::strtod(text, &stop);
  }
  if (stop == text) return {begin, std::errc::invalid_argument};
  const char* ptr = begin + (stop - text);
  // Only a result past the largest finite value or rounded to zero is out of range;
  // a denormal result is a value.
  if (errno == ERANGE && (std::isinf(read) || read == 0)) return {ptr, std::errc::result_out_of_range};
  value = read;
  return {ptr, std::errc()};
}
#endif
