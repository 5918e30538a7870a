#pragma once
// A hand-made MSZip stream whose blocks copy the block before, for the tests of
// files that unpack far past their own size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Deflate's bits, first bit lowest; Huffman codes go highest bit first.
struct DeflateBits {
  std::vector<uint8_t> bytes;
  uint32_t used = 0;  // bits of the last byte

  void Put(uint32_t value, uint32_t n) {
    for (uint32_t b = 0; b < n; ++b) {
      if (used % 8 == 0) bytes.push_back(0), used = 0;
      bytes.back() |= static_cast<uint8_t>(((value >> b) & 1) << used++);
    }
  }
  void PutCode(uint32_t code, uint32_t n) {
    for (uint32_t b = n; b-- > 0;) Put(code >> b, 1);
  }
};

// Bytes that `blocks` of the blocks below unpack to: the first has one more.
constexpr uint64_t SelfCopyingBytes(size_t blocks) { return blocks == 0 ? 0 : 1 + uint64_t{blocks} * 127 * 258; }

// The bytes after the file header: `blocks` MSZip blocks of the letter a, each but the
// first nothing but copies of the byte before, which starts in the block before, so
// every byte of a later block comes from its history. 13 bits give 258 bytes: 1.8 MB
// unpack past 256 MiB. States `stated` unpacked bytes, or the true size when 0.
inline std::string SelfCopyingMsZip(size_t blocks, uint64_t stated = 0) {
  std::string packed(4, '\0');
  for (size_t i = 0; i < blocks; ++i) {
    DeflateBits bits;
    bits.Put(1, 1);  // the last deflate block of this MSZip block
    bits.Put(1, 2);  // fixed codes
    if (i == 0) bits.PutCode(0x30 + 'a', 8);
    for (int k = 0; k < 127; ++k) {
      bits.PutCode(0xC0 + 285 - 280, 8);  // length 258
      bits.PutCode(0, 5);                 // distance 1
    }
    bits.PutCode(0, 7);  // end of block
    const size_t size = SelfCopyingBytes(i + 1) - SelfCopyingBytes(i), field = bits.bytes.size() + 2;
    for (const size_t v : {size, field}) packed += {static_cast<char>(v), static_cast<char>(v >> 8)};
    packed += "CK";
    packed.append(bits.bytes.begin(), bits.bytes.end());
  }
  const uint64_t total = (stated != 0 ? stated : SelfCopyingBytes(blocks)) + 16;
  for (int k = 0; k < 4; ++k) packed[k] = static_cast<char>(total >> (8 * k));
  return packed;
}
