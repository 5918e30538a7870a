// Characters as the model text and file names take them: ASCII alone, whatever the
// locale. By table, since the number runs of the text test every character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ascii {

enum : uint8_t {
  kDigit = 1,
  kSpace = 2,      // blanks: space, tab, the line ends, and NUL, which the model text takes as one
  kSeparator = 4,  // ';' and ',', which end the values of the model text
  kLetter = 8,
  kHex = 16,
};

constexpr auto kClasses = [] {
  struct Table {
    uint8_t of[256] = {};
  } t;
  for (int c = '0'; c <= '9'; ++c) t.of[c] = kDigit | kHex;
  for (int c : {' ', '\t', '\n', '\v', '\f', '\r', '\0'}) t.of[c] = kSpace;
  t.of[static_cast<int>(';')] = t.of[static_cast<int>(',')] = kSeparator;
  for (int c = 'A'; c <= 'Z'; ++c) t.of[c] = t.of[c + 'a' - 'A'] = kLetter;
  for (int c = 'A'; c <= 'F'; ++c) t.of[c] = t.of[c + 'a' - 'A'] = kLetter | kHex;
  return t;
}();

inline bool Is(uint8_t c, uint8_t classes) { return kClasses.of[c] & classes; }
inline bool IsDigit(uint8_t c) { return Is(c, kDigit); }
inline bool IsSpace(uint8_t c) { return Is(c, kSpace); }
inline bool IsLetter(uint8_t c) { return Is(c, kLetter); }
inline bool IsHex(uint8_t c) { return Is(c, kHex); }

inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

// Whether a and b are the same but for the case of their letters.
inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

}  // namespace ascii
