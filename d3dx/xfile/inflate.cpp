#include "d3dx/xfile/inflate.h"

#include <cstring>

namespace {

constexpr int kMaxBits = 15;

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

// A decoding table entry: value << 16 | kind | extra bits << 8 | code bits.
// A link to a sub-table for longer codes holds the sub-table's start as its
// value, its index bits as the extra bits and the main table's bits as its own.
constexpr uint32_t kInvalid = 0;
constexpr uint32_t kLiteral = 1u << 12;
constexpr uint32_t kMatch = 2u << 12;  // a length or a distance: base value and extra bits
constexpr uint32_t kEnd = 3u << 12;
constexpr uint32_t kLink = 4u << 12;
constexpr uint32_t kKindMask = 7u << 12;

constexpr uint32_t CodeBits(uint32_t e) { return e & 31; }
constexpr uint32_t ExtraBits(uint32_t e) { return (e >> 8) & 15; }
constexpr uint32_t Value(uint32_t e) { return e >> 16; }
constexpr uint64_t Mask(uint32_t n) { return (uint64_t{1} << n) - 1; }  // n < 64

constexpr int kLiteralBits = 11;
constexpr int kDistanceBits = 8;
constexpr int kCodeLengthBits = 7;  // code length codes are at most 7 bits: one table
// Every sub-table belongs to a code longer than the main table's bits, and has at
// most 2^(15 - bits) entries.
constexpr size_t kLiteralTableSize = (1u << kLiteralBits) + 288 * (1u << (kMaxBits - kLiteralBits));
constexpr size_t kDistanceTableSize = (1u << kDistanceBits) + 32 * (1u << (kMaxBits - kDistanceBits));

uint32_t Reverse(uint32_t code, int len) {
  uint32_t reversed = 0;
  for (int b = 0; b < len; ++b) reversed |= ((code >> b) & 1u) << (len - 1 - b);
  return reversed;
}

// Builds the decoding table of a canonical Huffman code from its code lengths;
// `entries[s]` is what symbol s decodes to. False for a set of lengths that no
// prefix code has (over-full), or an incomplete one other than a single code.
bool BuildTable(const uint8_t* lengths, int n, const uint32_t* entries, int mainBits, uint32_t* table) {
  uint16_t count[kMaxBits + 1] = {};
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
  uint16_t sorted[288];
  for (int s = 0; s < n; ++s)
    if (lengths[s] != 0) sorted[offset[lengths[s]]++] = static_cast<uint16_t>(s);

  const uint32_t mainSize = 1u << mainBits;
  if (left > 0) std::memset(table, 0, mainSize * sizeof *table);  // codes not in the set are invalid
  // Canonical codes, shortest first.
  uint32_t codes[288];
  uint32_t code = 0;
  for (int len = 1, k = 0; len <= kMaxBits; ++len, code <<= 1)
    for (int i = 0; i < count[len]; ++i) codes[k++] = code++;
  uint32_t nextSub = mainSize;
  for (int k = 0; k < used; ++k) {
    const uint16_t s = sorted[k];
    const int len = lengths[s];
    const uint32_t reversed = Reverse(codes[k], len);
    if (len <= mainBits) {
      const uint32_t entry = entries[s] | static_cast<uint32_t>(len);
      for (uint32_t fill = reversed; fill < mainSize; fill += 1u << len) table[fill] = entry;
      continue;
    }
    // A longer code's first bits index the main table; the codes that share them
    // come one after another, the longest last, and share one sub-table.
    const uint32_t head = codes[k] >> (len - mainBits);
    int end = k + 1;
    while (end < used && codes[end] >> (lengths[sorted[end]] - mainBits) == head) ++end;
    const uint32_t subBits = static_cast<uint32_t>(lengths[sorted[end - 1]] - mainBits);
    const uint32_t subStart = nextSub;
    nextSub += 1u << subBits;
    if (left > 0) std::memset(table + subStart, 0, (size_t{1} << subBits) * sizeof *table);
    table[reversed & (mainSize - 1)] = subStart << 16 | kLink | subBits << 8 | static_cast<uint32_t>(mainBits);
    for (; k < end; ++k) {
      const uint16_t t = sorted[k];
      const int rest = lengths[t] - mainBits;
      const uint32_t entry = entries[t] | static_cast<uint32_t>(rest);
      for (uint32_t fill = Reverse(codes[k], lengths[t]) >> mainBits; fill < (1u << subBits); fill += 1u << rest)
        table[subStart + fill] = entry;
    }
    --k;
  }
  return true;
}

struct Entries {
  uint32_t literal[288];
  uint32_t distance[32];
  uint32_t codeLength[19];
};

const Entries& SymbolEntries() {
  static const Entries entries = [] {
    Entries e{};
    for (uint32_t s = 0; s < 256; ++s) e.literal[s] = s << 16 | kLiteral;
    e.literal[256] = kEnd;
    for (uint32_t l = 0; l < 29; ++l)
      e.literal[257 + l] = uint32_t{kLengthBase[l]} << 16 | kMatch | uint32_t{kLengthExtra[l]} << 8;
    e.literal[286] = e.literal[287] = kInvalid;
    for (uint32_t d = 0; d < 30; ++d)
      e.distance[d] = uint32_t{kDistanceBase[d]} << 16 | kMatch | uint32_t{kDistanceExtra[d]} << 8;
    e.distance[30] = e.distance[31] = kInvalid;
    for (uint32_t s = 0; s < 19; ++s) e.codeLength[s] = s << 16 | kLiteral;
    return e;
  }();
  return entries;
}

struct FixedTables {
  uint32_t literal[kLiteralTableSize];
  uint32_t distance[kDistanceTableSize];

  FixedTables() {
    uint8_t lengths[288];
    for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    // The distance code has 32 five-bit codes, of which 30 and 31 are never valid.
    uint8_t distances[32];
    std::memset(distances, 5, sizeof distances);
    BuildTable(lengths, 288, SymbolEntries().literal, kLiteralBits, literal);
    BuildTable(distances, 32, SymbolEntries().distance, kDistanceBits, distance);
  }
};

const FixedTables& Fixed() {
  static const FixedTables tables;
  return tables;
}

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) v = __builtin_bswap64(v);
  return v;
}

// The bit reader. Bits at and above `count` in the buffer are either zero or the
// input's next bits, so a refill may OR the same bits in again.
struct Bits {
  const uint8_t* at;
  const uint8_t* end;
  uint64_t buffer = 0;
  uint32_t count = 0;

  // Keeps at least 56 bits in hand while input lasts.
  void Refill() {
    if (end - at >= 8) {
      buffer |= Load64(at) << count;
      at += (63 - count) >> 3;
      count |= 56;
      return;
    }
    while (count <= 56 && at < end) {
      buffer |= uint64_t{*at++} << count;
      count += 8;
    }
  }
  uint32_t Peek(uint32_t n) const { return static_cast<uint32_t>(buffer & Mask(n)); }
  void Drop(uint32_t n) {
    buffer >>= n;
    count -= n;
  }
  // n <= 16 bits, after a Refill; false when the input has run out.
  bool Take(uint32_t n, uint32_t* value) {
    if (count < n) return false;
    *value = Peek(n);
    Drop(n);
    return true;
  }
  // One symbol; false on a code that is not in the set or input that has run out.
  bool Decode(const uint32_t* table, uint32_t mainBits, uint32_t* entry) {
    Refill();
    uint32_t e = table[Peek(mainBits)];
    if ((e & kKindMask) == kLink) {
      if (count < mainBits) return false;
      Drop(mainBits);
      e = table[Value(e) + Peek(ExtraBits(e))];
    }
    if ((e & kKindMask) == kInvalid || count < CodeBits(e)) return false;
    Drop(CodeBits(e));
    *entry = e;
    return true;
  }
};

}  // namespace

class HistoryFreeInflater::Decoder {
 public:
  void Start(uint8_t* to, size_t dataBefore, uint16_t* from, uint64_t* marks) {
    runStart = to;
    offset = 0;
    before = dataBefore;
    origin = from;
    marked = marks;
    markedEnd = 0;
  }

  bool Inflate(const uint8_t* in, size_t inSize, size_t toSize) {
    bits = Bits{in, in + inSize};
    out = runStart + offset;
    outSize = toSize;
    written = 0;
    const bool good = Run();
    offset += toSize;
    return good;
  }

 private:
  bool Run() {
    while (written < outSize) {
      bits.Refill();
      uint32_t last, type;
      if (!bits.Take(1, &last) || !bits.Take(2, &type)) return false;
      bool ok = false;
      if (type == 0) ok = Stored();
      if (type == 1) ok = Codes(Fixed().literal, Fixed().distance);
      if (type == 2) ok = Dynamic();
      if (!ok) return false;
      if (last && written < outSize) return false;  // the stream ended short of its stated size
    }
    return true;
  }

 private:
  bool Stored() {
    bits.Drop(bits.count & 7);
    uint32_t len, nlen;
    bits.Refill();
    if (!bits.Take(16, &len) || !bits.Take(16, &nlen) || (len ^ 0xFFFFu) != nlen) return false;
    // The whole bytes the buffer still holds come first, then the rest straight from the input.
    while (len > 0 && bits.count >= 8) {
      uint32_t byte;
      bits.Take(8, &byte);
      out[written++] = static_cast<uint8_t>(byte);
      --len;
      if (written == outSize) return true;
    }
    if (len == 0) return true;
    if (len > static_cast<size_t>(bits.end - bits.at)) return false;
    const size_t take = len < outSize - written ? len : outSize - written;
    std::memcpy(out + written, bits.at, take);
    written += take;
    bits.at += len;
    bits.buffer = 0;  // bits read ahead of the skip are not the stream's any more
    bits.count = 0;
    return true;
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
    if (!BuildTable(lengths, 19, SymbolEntries().codeLength, kCodeLengthBits, codeLengthTable)) return false;
    std::memset(lengths, 0, sizeof lengths);
    for (int i = 0; i < nlen + ndist;) {
      uint32_t e;
      if (!bits.Decode(codeLengthTable, kCodeLengthBits, &e)) return false;
      const uint32_t sym = Value(e);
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
    if (!BuildTable(lengths, nlen, SymbolEntries().literal, kLiteralBits, literalTable) ||
        !BuildTable(lengths + nlen, ndist, SymbolEntries().distance, kDistanceBits, distanceTable))
      return false;
    return Codes(literalTable, distanceTable);
  }

  // Room that lets the fast loop skip its checks: a whole match plus the
  // overrun of its copy, at most 16 bytes.
  static constexpr size_t kFastRoom = 258 + 16;

  bool Codes(const uint32_t* literals, const uint32_t* distances) {
    // While 8 bytes of input are left, a refill gives 56 bits of it, enough for
    // a length, a distance and their extra bits.
    uint64_t buffer = bits.buffer;
    uint32_t count = bits.count;
    const uint8_t* at = bits.at;
    const uint8_t* const end = bits.end;
    uint8_t* const o = out;
    size_t w = written;
    bool done = false, good = true;
    while (end - at >= 8 && outSize - w >= kFastRoom) {
      buffer |= Load64(at) << count;
      at += (63 - count) >> 3;
      count |= 56;
      uint32_t e = literals[buffer & Mask(kLiteralBits)];
      if ((e & kKindMask) == kLiteral) {
        buffer >>= CodeBits(e);
        count -= CodeBits(e);
        o[w++] = static_cast<uint8_t>(Value(e));
        e = literals[buffer & Mask(kLiteralBits)];
        if ((e & kKindMask) != kLiteral) continue;
        buffer >>= CodeBits(e);
        count -= CodeBits(e);
        o[w++] = static_cast<uint8_t>(Value(e));
        continue;
      }
      if ((e & kKindMask) == kLink) {
        buffer >>= kLiteralBits;
        count -= kLiteralBits;
        e = literals[Value(e) + (buffer & Mask(ExtraBits(e)))];
      }
      buffer >>= CodeBits(e);
      count -= CodeBits(e);
      const uint32_t kind = e & kKindMask;
      if (kind == kLiteral) {
        o[w++] = static_cast<uint8_t>(Value(e));
        continue;
      }
      if (kind != kMatch) {
        done = true;
        good = kind == kEnd;
        break;
      }
      const size_t length = Value(e) + (buffer & Mask(ExtraBits(e)));
      buffer >>= ExtraBits(e);
      count -= ExtraBits(e);
      uint32_t d = distances[buffer & Mask(kDistanceBits)];
      if ((d & kKindMask) == kLink) {
        buffer >>= kDistanceBits;
        count -= kDistanceBits;
        d = distances[Value(d) + (buffer & Mask(ExtraBits(d)))];
      }
      if ((d & kKindMask) != kMatch) {
        done = true;
        good = false;
        break;
      }
      buffer >>= CodeBits(d);
      count -= CodeBits(d);
      const size_t distance = Value(d) + (buffer & Mask(ExtraBits(d)));
      buffer >>= ExtraBits(d);
      count -= ExtraBits(d);
      if (distance > offset + w || offset + w - distance < markedEnd) {
        if (!Copy(w, distance, length, true)) {
          done = true;
          good = false;
          break;
        }
      } else {
        FastCopy(o + w, distance, length);
      }
      w += length;
    }
    bits.buffer = buffer;
    bits.count = count;
    bits.at = at;
    written = w;
    if (done) return good;
    return CheckedCodes(literals, distances);
  }

  // Near the end of the input or the output: every step checked.
  bool CheckedCodes(const uint32_t* literals, const uint32_t* distances) {
    for (;;) {
      uint32_t e;
      if (!bits.Decode(literals, kLiteralBits, &e)) return false;
      const uint32_t kind = e & kKindMask;
      if (kind == kLiteral) {
        out[written++] = static_cast<uint8_t>(Value(e));
        if (written == outSize) return true;
        continue;
      }
      if (kind == kEnd) return true;
      bits.Refill();
      uint32_t extra;
      if (!bits.Take(ExtraBits(e), &extra)) return false;
      const size_t length = Value(e) + extra;
      uint32_t d;
      if (!bits.Decode(distances, kDistanceBits, &d)) return false;
      bits.Refill();
      if (!bits.Take(ExtraBits(d), &extra)) return false;
      const size_t distance = Value(d) + extra;
      const size_t n = length < outSize - written ? length : outSize - written;
      if (!Copy(written, distance, n, false)) return false;
      written += n;
      if (written == outSize) return true;
    }
  }

  // Whole 8-byte steps where the source stays behind the destination; room
  // for the overrun is the caller's.
  static void FastCopy(uint8_t* to, size_t distance, size_t length) {
    const uint8_t* from = to - distance;
    uint8_t* const stop = to + length;
    if (distance >= 8) {
      do {
        std::memcpy(to, from, 8);
        to += 8;
        from += 8;
      } while (to < stop);
    } else if (distance == 1) {
      std::memset(to, *from, length);
    } else {
      for (; to < stop; ++to, ++from) *to = *from;
    }
  }

  // A copy that may read bytes of the history, or bytes that came from there:
  // those are marked with their place in the history, and marks are copied
  // along with the bytes.
  // `roomy` when the block has room past the copy for FastCopy's overrun.
  bool Copy(size_t to, size_t distance, size_t n, bool roomy) {
    size_t at = offset + to;  // from here on, places in the run
    size_t done = 0;
    if (distance > at) {
      if (distance - at > before) return false;  // before the start of the data
      done = distance - at < n ? distance - at : n;
      const auto first = static_cast<uint16_t>(kInflateWindow - (distance - at));
      for (size_t k = 0; k < done; ++k) origin[at + k] = static_cast<uint16_t>(first + k);
      for (size_t k = 0; k < done; k += 64) SetMarks(at + k, done - k < 64 ? done - k : 64, ~uint64_t{0});
      markedEnd = at + done;
    }
    at += done;
    size_t from = at - distance, rest = n - done;
    if (rest == 0) return true;
    if (!AnyMarked(from, from + rest < at ? from + rest : at)) {
      if (roomy) {
        FastCopy(runStart + at, distance, rest);
      } else {
        for (size_t k = 0; k < rest; ++k) runStart[at + k] = runStart[from + k];
      }
      return true;
    }
    CopyMarks(at, distance, rest);
    markedEnd = at + rest;
    if (roomy) {
      FastCopy(runStart + at, distance, rest);
    } else {
      for (size_t k = 0; k < rest; ++k) runStart[at + k] = runStart[from + k];
    }
    if (roomy && distance >= 8) {
      // Whole steps of 8 places that stay behind what they write.
      for (size_t k = 0; k < rest; k += 8) std::memcpy(origin + at + k, origin + from + k, 8 * sizeof *origin);
    } else {
      for (size_t k = 0; k < rest; ++k) origin[at + k] = origin[from + k];
    }
    return true;
  }

  // The mark bits of a copy of n bytes to `at` from `distance` before.
  void CopyMarks(size_t at, size_t distance, size_t n) {
    if (distance >= n || distance >= 64) {
      for (size_t k = 0; k < n; k += 64) {
        const size_t span = n - k < 64 ? n - k : 64;
        SetMarks(at + k, span, GetMarks(at - distance + k, span));
      }
      return;
    }
    // The copy repeats its first `distance` bits: lay them side by side and
    // write whole repeats at a time.
    uint64_t repeated = GetMarks(at - distance, distance);
    size_t step = distance;
    for (; step * 2 <= 64; step *= 2) repeated |= repeated << step;
    for (size_t k = 0; k < n; k += step) SetMarks(at + k, n - k < step ? n - k : step, repeated);
  }

  static uint64_t SpanMask(size_t span) { return span == 64 ? ~uint64_t{0} : Mask(static_cast<uint32_t>(span)); }

  bool AnyMarked(size_t from, size_t to) const {
    if (from >= markedEnd) return false;
    for (size_t i = from; i < to;) {
      const size_t span = 64 - (i & 63) < to - i ? 64 - (i & 63) : to - i;
      if (GetMarks(i, span) != 0) return true;
      i += span;
    }
    return false;
  }

  // `span` (1 to 64) mark bits from `at`.
  uint64_t GetMarks(size_t at, size_t span) const {
    const size_t word = at >> 6, bit = at & 63;
    uint64_t v = marked[word] >> bit;
    if (bit + span > 64) v |= marked[word + 1] << (64 - bit);
    return v & SpanMask(span);
  }

  void SetMarks(size_t at, size_t span, uint64_t v) {
    const size_t word = at >> 6, bit = at & 63;
    const uint64_t mask = SpanMask(span);
    v &= mask;
    marked[word] = (marked[word] & ~(mask << bit)) | v << bit;
    if (bit + span > 64) {
      const uint64_t high = Mask(static_cast<uint32_t>(bit + span - 64));
      marked[word + 1] = (marked[word + 1] & ~high) | v >> (64 - bit);
    }
  }

  Bits bits{nullptr, nullptr};
  uint8_t* out = nullptr;
  size_t outSize = 0;
  size_t written = 0;
  // The run of blocks being decoded, one after another: bytes before it are not
  // known here. Places below are in the run.
  uint8_t* runStart = nullptr;
  size_t offset = 0;           // where the current block starts
  size_t before = 0;           // bytes of data before the run
  size_t markedEnd = 0;        // no byte at or after this is marked
  uint64_t* marked = nullptr;  // a bit for each byte that comes from before the run
  uint16_t* origin = nullptr;  // for a marked byte, its place in the 32 KB before the run
  uint32_t codeLengthTable[1 << kCodeLengthBits];
  uint32_t literalTable[kLiteralTableSize];
  uint32_t distanceTable[kDistanceTableSize];
};

HistoryFreeInflater::HistoryFreeInflater() : decoder(new Decoder) {}
HistoryFreeInflater::~HistoryFreeInflater() = default;

void HistoryFreeInflater::Start(uint8_t* out, size_t before, uint16_t* origin, uint64_t* marked) {
  decoder->Start(out, before, origin, marked);
}

bool HistoryFreeInflater::Inflate(const uint8_t* in, size_t inSize, size_t outSize) {
  return decoder->Inflate(in, inSize, outSize);
}
