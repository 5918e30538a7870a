/*
 * Reads the .x header as four tags of four characters, at offsets 0, 4, 8 and 12, by exact match
 * against the known spellings, and names an encoding for display.
 */
#include "d3dx/xfile/header.h"

#include <cstring>

namespace {

// Compares four bytes, case and padding blanks included; `at` needs no terminator.
bool Field(const uint8_t* at, const char* text) { return std::memcmp(at, text, 4) == 0; }

}  // namespace

bool ParseXFileHeader(const uint8_t* data, size_t size, XFileHeader* header) {
  // Must precede the tag reads, the last of which ends at byte 16.
  if (data == nullptr || size < XFileHeader::kSize) return false;
  if (!Field(data, "xof ")) return false;

  // Filled locally, so a rejected header leaves `*header` untouched.
  XFileHeader h;
  if (Field(data + 4, "0302")) {
    h.major = 3;
    h.minor = 2;
  } else if (Field(data + 4, "0303")) {
    h.major = 3;
    h.minor = 3;
  } else {
    return false;
  }

  if (Field(data + 8, "txt ")) {
    h.encoding = XEncoding::kText;
  } else if (Field(data + 8, "bin ")) {
    h.encoding = XEncoding::kBinary;
  } else if (Field(data + 8, "tzip")) {
    h.encoding = XEncoding::kCompressedText;
  } else if (Field(data + 8, "bzip")) {
    h.encoding = XEncoding::kCompressedBinary;
  } else {
    return false;
  }

  // Required for text encodings too.
  if (Field(data + 12, "0032")) {
    h.floatBits = 32;
  } else if (Field(data + 12, "0064")) {
    h.floatBits = 64;
  } else {
    return false;
  }
  *header = h;
  return true;
}

const char* XEncodingName(XEncoding encoding) {
  switch (encoding) {
    case XEncoding::kText:
      return "txt";
    case XEncoding::kBinary:
      return "bin";
    case XEncoding::kCompressedText:
      return "tzip";
    case XEncoding::kCompressedBinary:
      return "bzip";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}
