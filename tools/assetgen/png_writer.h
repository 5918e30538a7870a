#pragma once
// PNG encoding for the generated textures. The tool keeps to the standard library,
// so it carries its own deflate (LZ77 with the fixed Huffman codes), CRC-32 and
// Adler-32. Every choice below is a pure function of the pixels, so the same image
// always gives the same bytes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace assetgen {

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : bytes(out) {}

  // Writes the low `count` bits of `value`, least significant first.
  void Bits(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if ((value >> i) & 1u) current |= static_cast<uint8_t>(1u << used);
      if (++used == 8) Flush();
    }
  }
  // Huffman codes go most significant bit first.
  void Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bits((code >> i) & 1u, 1);
  }
  void Finish() {
    if (used > 0) Flush();
  }

 private:
  void Flush() {
    bytes.push_back(current);
    current = 0;
    used = 0;
  }
  std::vector<uint8_t>& bytes;
  uint8_t current = 0;
  int used = 0;
};

inline void WriteFixedLiteral(BitWriter& bits, int symbol) {
  if (symbol < 144) {
    bits.Code(0x30 + symbol, 8);
  } else if (symbol < 256) {
    bits.Code(0x190 + (symbol - 144), 9);
  } else if (symbol < 280) {
    bits.Code(symbol - 256, 7);
  } else {
    bits.Code(0xC0 + (symbol - 280), 8);
  }
}

inline void WriteMatch(BitWriter& bits, int length, int distance) {
  static constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static constexpr std::array<int, 30> kDistBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static constexpr std::array<int, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  int l = 28;
  while (kLengthBase[l] > length) --l;
  WriteFixedLiteral(bits, 257 + l);
  bits.Bits(length - kLengthBase[l], kLengthExtra[l]);
  int d = 29;
  while (kDistBase[d] > distance) --d;
  bits.Code(d, 5);
  bits.Bits(distance - kDistBase[d], kDistExtra[d]);
}

// One final block with the fixed codes; greedy matching over hash chains.
inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
  constexpr int kWindow = 32768;
  constexpr int kMinMatch = 3;
  constexpr int kMaxMatch = 258;
  constexpr int kMaxChain = 64;
  constexpr int kHashSize = 1 << 15;
  std::vector<uint8_t> out;
  BitWriter bits(out);
  bits.Bits(1, 1);  // final block
  bits.Bits(1, 2);  // fixed Huffman codes
  const int n = static_cast<int>(data.size());
  std::vector<int> head(kHashSize, -1);
  std::vector<int> prev(n > 0 ? n : 1, -1);
  auto hash = [&](int i) { return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & (kHashSize - 1); };
  auto insert = [&](int i) {
    if (i + kMinMatch > n) return;
    const int h = hash(i);
    prev[i] = head[h];
    head[h] = i;
  };
  int i = 0;
  while (i < n) {
    int bestLength = 0;
    int bestDistance = 0;
    if (i + kMinMatch <= n) {
      int candidate = head[hash(i)];
      for (int chain = 0; candidate >= 0 && i - candidate <= kWindow && chain < kMaxChain; ++chain) {
        const int limit = std::min(kMaxMatch, n - i);
        int length = 0;
        while (length < limit && data[candidate + length] == data[i + length]) ++length;
        if (length > bestLength) {
          bestLength = length;
          bestDistance = i - candidate;
          if (length == limit) break;
        }
        candidate = prev[candidate];
      }
    }
    if (bestLength >= kMinMatch) {
      WriteMatch(bits, bestLength, bestDistance);
      for (int k = 0; k < bestLength; ++k) insert(i + k);
      i += bestLength;
    } else {
      WriteFixedLiteral(bits, data[i]);
      insert(i);
      ++i;
    }
  }
  WriteFixedLiteral(bits, 256);
  bits.Finish();
  return out;
}

inline uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline uint32_t Adler32(const std::vector<uint8_t>& data) {
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    a = (a + byte) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

inline void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

inline void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& payload) {
  PutBigEndian(out, static_cast<uint32_t>(payload.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), payload.begin(), payload.end());
  PutBigEndian(out, Crc32(out.data() + start, out.size() - start));
}

inline int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// The five PNG row filters: none, left, up, average, Paeth.
inline int Predict(int filter, int left, int up, int upLeft) {
  if (filter == 1) return left;
  if (filter == 2) return up;
  if (filter == 3) return (left + up) / 2;
  if (filter == 4) return Paeth(left, up, upLeft);
  return 0;
}

// Rows filtered with whichever of the five filters gives the smallest sum of
// absolute differences, the usual heuristic for photographic and drawn images alike.
inline std::vector<uint8_t> FilterRows(const uint8_t* pixels, int width, int height, int channels) {
  const int stride = width * channels;
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(height) * (stride + 1));
  std::vector<uint8_t> candidate(stride);
  std::vector<uint8_t> best(stride);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
    const uint8_t* up = y > 0 ? row - stride : nullptr;
    long bestScore = -1;
    int bestFilter = 0;
    for (int filter = 0; filter < 5; ++filter) {
      long score = 0;
      for (int x = 0; x < stride; ++x) {
        const int a = x >= channels ? row[x - channels] : 0;
        const int b = up ? up[x] : 0;
        const int c = (up && x >= channels) ? up[x - channels] : 0;
        const int predicted = Predict(filter, a, b, c);
        const uint8_t value = static_cast<uint8_t>(row[x] - predicted);
        candidate[x] = value;
        score += value < 128 ? value : 256 - value;
      }
      if (bestScore < 0 || score < bestScore) {
        bestScore = score;
        bestFilter = filter;
        best = candidate;
      }
    }
    out.push_back(static_cast<uint8_t>(bestFilter));
    out.insert(out.end(), best.begin(), best.end());
  }
  return out;
}

// 8-bit RGB (channels 3) or RGBA (channels 4), rows top to bottom.
inline std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& pixels, int width, int height, int channels) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(width));
  PutBigEndian(header, static_cast<uint32_t>(height));
  header.push_back(8);                      // bits per channel
  header.push_back(channels == 4 ? 6 : 2);  // colour type: RGBA or RGB
  header.insert(header.end(), {0, 0, 0});   // deflate, adaptive filtering, no interlace
  PutChunk(png, "IHDR", header);
  const std::vector<uint8_t> filtered = FilterRows(pixels.data(), width, height, channels);
  std::vector<uint8_t> zlib = {0x78, 0x01};
  const std::vector<uint8_t> deflated = Deflate(filtered);
  zlib.insert(zlib.end(), deflated.begin(), deflated.end());
  PutBigEndian(zlib, Adler32(filtered));
  PutChunk(png, "IDAT", zlib);
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace assetgen
