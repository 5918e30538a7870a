#include "platform/xfile/inflate.h"

#include <cstring>

namespace {

constexpr int kMaxBits = 15;
constexpr int kFastBits = 10;  // codes up to this long are found in one table look-up

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                        33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

class Bits {
 public:
  Bits(const uint8_t* in, size_t size) : at(in), end(in + size) {}

  // Keeps at least 57 bits in hand while input lasts.
  void Refill() {
    if (end - at >= 8) {
      uint64_t next;
      std::memcpy(&next, at, 8);  // little-endian machines only read this way
      next = FromLittleEndian(next);
      buffer |= next << count;
      at += (63 - count) >> 3;
      count |= 56;
      return;
    }
    while (count <= 56 && at < end) {
      buffer |= uint64_t{*at++} << count;
      count += 8;
    }
  }
  uint32_t Peek(int n) const { return static_cast<uint32_t>(buffer & ((uint64_t{1} << n) - 1)); }
  bool Has(int n) const { return count >= n; }
  void Drop(int n) {
    buffer >>= n;
    count -= n;
  }
  // n <= 16 bits, after a Refill; false when the input has run out.
  bool Take(int n, uint32_t* value) {
    if (count < n) return false;
    *value = Peek(n);
    Drop(n);
    return true;
  }
  // To the next whole byte, handing back whole bytes still in the buffer.
  void AlignToByte() { Drop(count & 7); }
  int Count() const { return count; }
  const uint8_t* At() const { return at; }
  const uint8_t* End() const { return end; }
  void SkipBytes(size_t n) { at += n; }
  void Clear() {
    buffer = 0;
    count = 0;
  }

 private:
  static uint64_t FromLittleEndian(uint64_t v) {
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) return v;
    return __builtin_bswap64(v);
  }
  const uint8_t* at;
  const uint8_t* end;
  uint64_t buffer = 0;
  int count = 0;
};

// A canonical Huffman code: a table for short codes, counts and symbols for the rest.
struct Huffman {
  uint16_t fast[1 << kFastBits];  // symbol << 4 | length, 0 when the code is longer
  uint16_t count[kMaxBits + 1];
  uint16_t symbol[288];

  // False for a set of lengths that no prefix code has (over-full), or an
  // incomplete one other than a single code.
  bool Build(const uint8_t* lengths, int n) {
    std::memset(count, 0, sizeof count);
    for (int s = 0; s < n; ++s) ++count[lengths[s]];
    int left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
      left = (left << 1) - count[len];
      if (left < 0) return false;
    }
    const int used = n - count[0];
    if (left > 0 && used > 1) return false;
    uint16_t offset[kMaxBits + 2];
    offset[1] = 0;
    for (int len = 1; len <= kMaxBits; ++len) offset[len + 1] = static_cast<uint16_t>(offset[len] + count[len]);
    for (int s = 0; s < n; ++s)
      if (lengths[s] != 0) symbol[offset[lengths[s]]++] = static_cast<uint16_t>(s);
    count[0] = 0;

    std::memset(fast, 0, sizeof fast);
    uint32_t code = 0;
    int k = 0;
    for (int len = 1; len <= kFastBits; ++len) {
      for (int i = 0; i < count[len]; ++i, ++k, ++code) {
        uint32_t reversed = 0;
        for (int b = 0; b < len; ++b) reversed |= ((code >> b) & 1u) << (len - 1 - b);
        const auto entry = static_cast<uint16_t>(symbol[k] << 4 | len);
        for (uint32_t fill = reversed; fill < (1u << kFastBits); fill += 1u << len) fast[fill] = entry;
      }
      code <<= 1;
    }
    return true;
  }

  // -1 on a code that is not in the set or input that has run out.
  int Decode(Bits* bits) const {
    if (!bits->Has(kMaxBits)) bits->Refill();
    const uint16_t entry = fast[bits->Peek(kFastBits)];
    if (entry != 0) {
      const int len = entry & 15;
      if (!bits->Has(len)) return -1;
      bits->Drop(len);
      return entry >> 4;
    }
    // Longer codes bit by bit, as the canonical code is laid out.
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
      uint32_t bit;
      if (!bits->Take(1, &bit)) return -1;
      code |= static_cast<int>(bit);
      const int n = count[len];
      if (code - n < first) return symbol[index + (code - first)];
      index += n;
      first = (first + n) << 1;
      code <<= 1;
    }
    return -1;
  }
};

class Decoder {
 public:
  Decoder(const uint8_t* in, size_t inSize, uint16_t* out, size_t outSize)
      : bits(in, inSize), out(out), outSize(outSize) {}

  bool Run() {
    while (written < outSize) {
      bits.Refill();
      uint32_t last, type;
      if (!bits.Take(1, &last) || !bits.Take(2, &type)) return false;
      bool ok = false;
      if (type == 0) ok = Stored();
      if (type == 1) ok = Fixed();
      if (type == 2) ok = Dynamic();
      if (!ok) return false;
      if (last && written < outSize) return false;  // the stream ended short of its stated size
    }
    return true;
  }

 private:
  bool Stored() {
    bits.AlignToByte();
    uint32_t len, nlen;
    bits.Refill();
    if (!bits.Take(16, &len) || !bits.Take(16, &nlen) || (len ^ 0xFFFFu) != nlen) return false;
    // The whole bytes the buffer still holds come first, then the rest straight from the input.
    while (len > 0 && bits.Count() >= 8) {
      uint32_t byte;
      bits.Take(8, &byte);
      out[written++] = static_cast<uint16_t>(byte);
      --len;
      if (written == outSize) return true;
    }
    if (len == 0) return true;
    if (len > static_cast<size_t>(bits.End() - bits.At())) return false;
    const size_t take = len < outSize - written ? len : outSize - written;
    for (size_t i = 0; i < take; ++i) out[written++] = bits.At()[i];
    bits.SkipBytes(len);
    bits.Clear();  // bits read ahead of the skip are not the stream's any more
    return true;
  }

  bool Fixed() {
    if (!fixedReady) {
      uint8_t lengths[288];
      for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
      // The distance code has 32 five-bit codes, of which 30 and 31 are never valid.
      uint8_t distances[32];
      std::memset(distances, 5, sizeof distances);
      if (!fixedLengths.Build(lengths, 288) || !fixedDistances.Build(distances, 32)) return false;
      fixedReady = true;
    }
    return Codes(fixedLengths, fixedDistances);
  }

  bool Dynamic() {
    bits.Refill();
    uint32_t hlit, hdist, hclen;
    if (!bits.Take(5, &hlit) || !bits.Take(5, &hdist) || !bits.Take(4, &hclen)) return false;
    const int nlen = static_cast<int>(hlit) + 257, ndist = static_cast<int>(hdist) + 1,
              ncode = static_cast<int>(hclen) + 4;
    if (nlen > 286 || ndist > 30) return false;
    uint8_t lengths[320] = {};
    for (int i = 0; i < ncode; ++i) {
      bits.Refill();
      uint32_t v;
      if (!bits.Take(3, &v)) return false;
      lengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(v);
    }
    if (!lengthCode.Build(lengths, 19)) return false;
    std::memset(lengths, 0, sizeof lengths);
    for (int i = 0; i < nlen + ndist;) {
      const int sym = lengthCode.Decode(&bits);
      if (sym < 0) return false;
      if (sym < 16) {
        lengths[i++] = static_cast<uint8_t>(sym);
        continue;
      }
      uint8_t value = 0;
      uint32_t repeat;
      bits.Refill();
      if (sym == 16) {
        if (i == 0 || !bits.Take(2, &repeat)) return false;
        value = lengths[i - 1];
        repeat += 3;
      } else if (sym == 17) {
        if (!bits.Take(3, &repeat)) return false;
        repeat += 3;
      } else {
        if (!bits.Take(7, &repeat)) return false;
        repeat += 11;
      }
      if (i + static_cast<int>(repeat) > nlen + ndist) return false;
      while (repeat-- > 0) lengths[i++] = value;
    }
    if (lengths[256] == 0) return false;  // no end-of-block code
    if (!dynamicLengths.Build(lengths, nlen) || !dynamicDistances.Build(lengths + nlen, ndist)) return false;
    return Codes(dynamicLengths, dynamicDistances);
  }

  bool Codes(const Huffman& lengthCodes, const Huffman& distanceCodes) {
    for (;;) {
      const int sym = lengthCodes.Decode(&bits);
      if (sym < 0) return false;
      if (sym < 256) {
        out[written++] = static_cast<uint16_t>(sym);
        if (written == outSize) return true;
        continue;
      }
      if (sym == 256) return true;
      const int l = sym - 257;
      if (l >= 29) return false;
      bits.Refill();
      uint32_t extra;
      if (!bits.Take(kLengthExtra[l], &extra)) return false;
      const size_t length = kLengthBase[l] + extra;
      const int d = distanceCodes.Decode(&bits);
      if (d < 0 || d >= 30) return false;
      bits.Refill();
      if (!bits.Take(kDistanceExtra[d], &extra)) return false;
      const size_t distance = kDistanceBase[d] + extra;
      const size_t n = length < outSize - written ? length : outSize - written;
      if (distance <= written) {
        const uint16_t* from = out + written - distance;
        if (distance >= n) {
          std::memcpy(out + written, from, n * sizeof *out);
        } else {
          for (size_t i = 0; i < n; ++i) out[written + i] = from[i];  // the copy repeats what it writes
        }
      } else {
        // Before this block: a mark for the history, or a copy of marks already made.
        for (size_t i = 0; i < n; ++i) {
          const size_t at = written + i;
          out[at] = at >= distance ? out[at - distance]
                                   : static_cast<uint16_t>(kHistoryBase + kInflateWindow - (distance - at));
        }
      }
      written += n;
      if (written == outSize) return true;
    }
  }

  Bits bits;
  uint16_t* out;
  size_t outSize;
  size_t written = 0;
  Huffman lengthCode, dynamicLengths, dynamicDistances, fixedLengths, fixedDistances;
  bool fixedReady = false;
};

}  // namespace

bool InflateWithoutHistory(const uint8_t* in, size_t inSize, uint16_t* out, size_t outSize) {
  if (outSize == 0) return true;
  Decoder decoder(in, inSize, out, outSize);
  return decoder.Run();
}
