// The numbers of the .x text, scanned once for the tokens, the number runs and the
// parser alike: a sign, digits, a point and more digits (digits on at least one side
// of it), then an exponent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "d3dx/ascii.h"

// A number of the text, as ScanTextNumber finds it.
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

namespace xtext {

// The digits of data from `at` on (`size` bytes in all), added to `value`, which wraps
// past nine of them; moves `at` past them and returns how many there were.
//
// Eight characters are looked at once. Take "1234;5.6" read as a little-endian word,
// the first character in the low byte. Less '0' (by xor, the same for digits) each
// byte is 01 02 03 04 0B 05 1E 06: a digit became 0-9, anything else 10 or more, or
// 0x80 or more. Adding 0x76 sets the high bit of a byte of 10 or more (0x76 + 10 is
// 0x80); or-ing x keeps the high bit of those already at 0x80. The high bits are then
// 00 00 00 00 80 00 80 00, and the lowest one set, in byte 4, says the first four are
// digits. (A byte of 0x8A or more carries into the next, but only into bytes after
// the first non-digit, which are not looked at.)
//
// The four digits then become 1234, also all at once: shifted up by 4 bytes, the bytes
// are 00 00 00 00 01 02 03 04, the leading digit in the lower byte. Each byte times 10
// plus its upper neighbour, masked to every other byte, joins pairs into 16-bit lanes
// 0, 0, 12, 34; times 100 plus the upper neighbour joins those into 32-bit lanes 0,
// 1234; times 10 000 plus the upper lane gives 1234 in the low 32 bits.
[[gnu::always_inline]] inline size_t ReadDigits(const uint8_t* data, size_t size, size_t& at, uint32_t& value) {
  static constexpr uint32_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  size_t count = 0;
  for (;;) {
    size_t n = 0;
    if (size - at >= 8) {
      uint64_t eight;
      std::memcpy(&eight, data + at, 8);
      if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) eight = __builtin_bswap64(eight);
      const uint64_t x = eight ^ 0x3030303030303030ull;
      const uint64_t others = ((x + 0x7676767676767676ull) | x) & 0x8080808080808080ull;
      n = others ? static_cast<size_t>(__builtin_ctzll(others)) / 8 : 8;
      if (n <= 2) {  // one or two digits go quicker one by one
        for (size_t i = 0; i < n; ++i) value = value * 10 + (data[at + i] - '0');
      } else {
        uint64_t d = x << (8 * (8 - n));
        d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFull;
        d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFull;
        d = (d * 10000 + (d >> 32)) & 0xFFFFFFFFull;
        value = value * kPowers[n] + static_cast<uint32_t>(d);
      }
    } else {
      while (at + n < size && ascii::IsDigit(data[at + n])) ++n;
      for (size_t i = 0; i < n; ++i) value = value * 10 + (data[at + i] - '0');
    }
    at += n, count += n;
    if (n < 8) return count;
  }
}

}  // namespace xtext

// The number that starts at data[at], of `size` bytes in all; with empty text when no
// digit starts one there (a sign or a point alone).
[[gnu::always_inline]] inline XTextNumber ScanTextNumber(const uint8_t* data, size_t at, size_t size) {
  using ascii::IsDigit;
  size_t e = at;
  // A branch, not arithmetic: predicted, it lets the load of the digits start before
  // the sign is read: knot.x parses 8% faster so.
  if (e < size && (data[e] == '-' || data[e] == '+')) ++e;
  uint32_t value = 0;
  size_t digits = xtext::ReadDigits(data, size, e, value);
  const bool whole = e == at + digits && digits <= 9;  // digits alone so far
  bool fraction = false, exponent = false;
  size_t after = 0;
  if (e < size && data[e] == '.') {
    fraction = true;
    ++e;
    after = xtext::ReadDigits(data, size, e, value);
    digits += after;
  }
  if (digits == 0) return {};
  if (e < size && (data[e] == 'e' || data[e] == 'E')) {
    size_t x = e + 1;
    if (x < size && (data[x] == '-' || data[x] == '+')) ++x;
    if (x < size && IsDigit(data[x])) {
      fraction = exponent = true;
      while (x < size && IsDigit(data[x])) ++x;
      e = x;
    }
  }
  const bool decimal = !exponent && digits <= 9;
  return {std::string_view(reinterpret_cast<const char*>(data + at), e - at),
          fraction,
          whole && !fraction,
          decimal,
          static_cast<uint8_t>(after),
          value};
}
