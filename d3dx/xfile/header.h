#pragma once
// The 16 bytes every .x file starts with: "xof ", a version, an encoding and a
// float size, for example "xof 0303txt 0032".
#include <cstddef>
#include <cstdint>

enum class XEncoding { kText, kBinary, kCompressedText, kCompressedBinary };

struct XFileHeader {
  static constexpr size_t kSize = 16;
  int major = 0;  // 3
  int minor = 0;  // 2 or 3
  XEncoding encoding = XEncoding::kText;
  int floatBits = 32;  // width of binary floats: 32 or 64

  bool Compressed() const { return encoding == XEncoding::kCompressedText || encoding == XEncoding::kCompressedBinary; }
  bool Binary() const { return encoding == XEncoding::kBinary || encoding == XEncoding::kCompressedBinary; }
};

// False for a file shorter than the header or with any field we do not read.
bool ParseXFileHeader(const uint8_t* data, size_t size, XFileHeader* header);

// The encoding as the header spells it, without padding ("txt", "bzip").
const char* XEncodingName(XEncoding encoding);
