// The MSZip decoder against zlib as the writer: varied data packed at every
// level and strategy, in blocks that each carry the previous 32 KB as their
// dictionary, must come back byte for byte.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "d3dx/xfile/inflate.h"
#include "d3dx/xfile/mszip.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first. Higher bits are dropped silently, so the value must fit in 16 bits.
void Put16(Bytes* out, size_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}

// One raw deflate stream for `block`, primed with up to 32 KB of what came before.
// Z_SYNC_FLUSH leaves the final-block bit off, as some writers do.
Bytes DeflateBlock(const uint8_t* history, size_t historySize, const uint8_t* block, size_t size, int level,
                   int strategy, int flush) {
  z_stream z{};
  // Negative window bits ask zlib for a raw stream with a 32 KB window and no zlib header or
  // checksum, since MSZip puts its own marks around each block.
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
  // The dictionary has to be set after the initialisation and before the first deflate call. The
  // first block has no history and goes without.
  if (historySize > 0) {
    EXPECT_EQ(deflateSetDictionary(&z, history, static_cast<uInt>(historySize)), Z_OK);
  }
  // The whole block is packed in one call, so the output must be large enough at once. The bound
  // is meant for Z_FINISH; the extra 16 bytes leave room for what a sync flush appends.
  Bytes packed(deflateBound(&z, size) + 16);
  z.next_in = const_cast<uint8_t*>(block);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  const int result = deflate(&z, flush);
  // Only Z_FINISH ends the stream. After a sync flush it stays open and the result is Z_OK.
  EXPECT_EQ(result, flush == Z_FINISH ? Z_STREAM_END : Z_OK);
  EXPECT_EQ(z.avail_in, 0u);
  packed.resize(z.total_out);
  // After a sync flush zlib reports that the stream was freed before its end. That is expected
  // here, so the result is not looked at.
  deflateEnd(&z);
  return packed;
}

// The bytes after the file header: the unpacked size, then "CK" blocks.
Bytes PackMsZip(const Bytes& data, const std::vector<size_t>& blockSizes, int level, int strategy, int flush) {
  Bytes out;
  // The stored size counts the 16-byte file header too: 100000 bytes of data are written as
  // 100016.
  const uint32_t total = static_cast<uint32_t>(data.size() + 16);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(total >> (8 * i)));
  size_t at = 0;
  for (const size_t size : blockSizes) {
    // History grows from 0 at the first block and stops at 32768. It is always the data directly
    // before the block, even when that spans several short blocks.
    const size_t historySize = std::min<size_t>(at, 32768);
    const Bytes packed =
        DeflateBlock(data.data() + at - historySize, historySize, data.data() + at, size, level, strategy, flush);
    // The size field has 16 bits and includes the two bytes of "CK", so it is checked before Put16
    // could cut it.
    EXPECT_LE(packed.size() + 2, 0xFFFFu);
    Put16(&out, size);
    Put16(&out, packed.size() + 2);
    out.push_back('C');
    out.push_back('K');
    out.insert(out.end(), packed.begin(), packed.end());
    at += size;
  }
  // The block sizes must add up to the data exactly, or the unpacked size written at the front
  // would be wrong.
  EXPECT_EQ(at, data.size());
  return out;
}

// Full blocks and a remainder: 100000 gives three of 32768 and one of 1696. A total of 0 gives no
// blocks, so the packed form is then only the four size bytes.
std::vector<size_t> EvenBlocks(size_t total) {
  std::vector<size_t> sizes;
  for (size_t at = 0; at < total; at += 32768) sizes.push_back(std::min<size_t>(32768, total - at));
  return sizes;
}

std::vector<size_t> UnevenBlocks(size_t total, std::mt19937* random) {
  std::vector<size_t> sizes;
  for (size_t at = 0; at < total;) {
    // At least 1, so the loop always advances, and never more than what is left. The generator
    // belongs to the caller, so successive calls split the data differently.
    const size_t size = std::min<size_t>(total - at, std::uniform_int_distribution<size_t>(1, 32768)(*random));
    sizes.push_back(size);
    at += size;
  }
  return sizes;
}

enum class Kind { kRandom, kRepetitive, kText, kFarRepeats };

Bytes MakeInput(Kind kind, size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes data;
  data.reserve(size);
  switch (kind) {
    case Kind::kRandom:
      while (data.size() < size) data.push_back(static_cast<uint8_t>(random()));
      break;
    case Kind::kRepetitive:
      // Runs of one byte and short patterns repeated, now and then broken.
      while (data.size() < size) {
        const size_t period = 1 + random() % 9;
        const size_t repeats = 1 + random() % 400;
        Bytes pattern(period);
        // Only four byte values occur, which gives long matches and very short Huffman codes.
        for (uint8_t& b : pattern) b = static_cast<uint8_t>(random() % 4);
        for (size_t r = 0; r < repeats && data.size() < size; ++r)
          for (size_t k = 0; k < period && data.size() < size; ++k) data.push_back(pattern[k]);
        if (data.size() < size) data.push_back(static_cast<uint8_t>(random()));
      }
      break;
    case Kind::kText: {
      // Lines of a model file: names, braces, numbers with separators.
      static const char* const kWords[] = {
          "Mesh", "MeshNormals", "Frame", "{", "}", "template", "Material", "TextureFilename", "FrameTransformMatrix"};
      char number[32];
      while (data.size() < size) {
        std::string line;
        if (random() % 4 == 0) line = kWords[random() % std::size(kWords)], line += ' ';
        // Up to five numbers such as -37.004512; and possibly none, so some lines are just a
        // comma.
        for (int n = static_cast<int>(random() % 6); n > 0; --n) {
          std::snprintf(number, sizeof number, "%d.%06u;", static_cast<int>(random() % 200) - 100,
                        static_cast<unsigned>(random() % 1000000));
          line += number;
        }
        line += ",\n";
        for (const char c : line)
          if (data.size() < size) data.push_back(static_cast<uint8_t>(c));
      }
      break;
    }
    case Kind::kFarRepeats:
      // Random bytes that copy themselves from far back, up to the whole window.
      while (data.size() < size) {
        // Distances from 32169 to 32768, the far end of what deflate can express. Only a decoder
        // that keeps the full window across blocks gets these right.
        const size_t back = 32768 - random() % 600;
        // Until that much data exists there is nothing to copy, so inputs shorter than 32169 bytes
        // are purely random.
        if (data.size() >= back && random() % 3 != 0) {
          for (size_t n = 50 + random() % 300; n > 0 && data.size() < size; --n)
            data.push_back(data[data.size() - back]);
        } else {
          for (size_t n = 1 + random() % 200; n > 0 && data.size() < size; --n)
            data.push_back(static_cast<uint8_t>(random()));
        }
      }
      break;
  }
  return data;
}

void ExpectUnpacksTo(const Bytes& packed, const Bytes& data) {
  UnpackedBytes out;
  std::string reason;
  ASSERT_TRUE(InflateMsZip(packed.data(), packed.size(), &out, &reason)) << reason;
  ASSERT_EQ(out.size(), data.size());
  const auto mismatch = std::mismatch(out.begin(), out.end(), data.begin());
  EXPECT_TRUE(mismatch.first == out.end()) << "first difference at byte " << (mismatch.first - out.begin());
}

struct Strategy {
  const char* name;
  int value;
};
constexpr Strategy kStrategies[] = {{"default", Z_DEFAULT_STRATEGY},
                                    {"filtered", Z_FILTERED},
                                    {"huffman only", Z_HUFFMAN_ONLY},
                                    {"rle", Z_RLE},
                                    {"fixed", Z_FIXED}};
struct InputKind {
  const char* name;
  Kind kind;
};
constexpr InputKind kKinds[] = {{"random", Kind::kRandom},
                                {"repetitive", Kind::kRepetitive},
                                {"text", Kind::kText},
                                {"far repeats", Kind::kFarRepeats}};

TEST(MsZipAgainstZlib, EveryLevelAndStrategyUnpacksExactly) {
  // Empty, one byte, around a block's end, several blocks.
  const size_t sizes[] = {0, 1, 258, 32767, 32768, 32769, 100000};
  uint32_t seed = 1;
  for (const InputKind& kind : kKinds) {
    for (const size_t size : sizes) {
      // One input per kind and size, shared by all 10 levels and 5 strategies, so a failure in
      // just one of them points to the coding and not the data.
      const Bytes data = MakeInput(kind.kind, size, seed++);
      for (int level = 0; level <= 9; ++level) {
        for (const Strategy& strategy : kStrategies) {
          SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(size) + " bytes, level " + std::to_string(level) +
                       ", " + strategy.name);
          ExpectUnpacksTo(PackMsZip(data, EvenBlocks(size), level, strategy.value, Z_FINISH), data);
        }
      }
    }
  }
}

TEST(MsZipAgainstZlib, LargeInputsInUnevenBlocksWithAndWithoutTheFinalBit) {
  std::mt19937 random(7);
  uint32_t seed = 100;
  for (const InputKind& kind : kKinds) {
    // At 300000 bytes or more there are at least ten blocks, so the history is full for many of
    // them.
    const Bytes data = MakeInput(kind.kind, 300000 + random() % 1000, seed++);
    for (const int level : {1, 6, 9}) {
      for (const Strategy& strategy : kStrategies) {
        // With the sync flush no block is marked as final, so the decoder cannot rely on that bit
        // to know where a block ends.
        for (const int flush : {Z_FINISH, Z_SYNC_FLUSH}) {
          SCOPED_TRACE(std::string(kind.name) + ", level " + std::to_string(level) + ", " + strategy.name +
                       (flush == Z_FINISH ? ", final bit" : ", no final bit"));
          ExpectUnpacksTo(PackMsZip(data, UnevenBlocks(data.size(), &random), level, strategy.value, flush), data);
        }
      }
    }
  }
}

// A block decoded without its history: bytes that come from there, however a
// copy repeats them (every period up to past a 64-bit word), come back marked
// with their place in it, and one that reaches before the data is refused.
TEST(MsZipAgainstZlib, BytesFromTheHistoryAreMarkedWithTheirPlace) {
  std::mt19937 random(11);
  Bytes history(32768);
  for (uint8_t& b : history) b = static_cast<uint8_t>(random());
  for (size_t period = 1; period <= 80; ++period) {
    SCOPED_TRACE("period " + std::to_string(period));
    // The history's last bytes repeated, a stretch of its own, then a far stretch of the history.
    Bytes block;
    for (size_t k = 0; k < 600; ++k) block.push_back(history[history.size() - period + k % period]);
    for (size_t k = 0; k < 300; ++k) block.push_back(static_cast<uint8_t>(random()));
    block.insert(block.end(), history.begin() + 2000, history.begin() + 2500);
    const Bytes packed =
        DeflateBlock(history.data(), history.size(), block.data(), block.size(), 9, Z_DEFAULT_STRATEGY, Z_FINISH);
    Bytes out(block.size());
    std::vector<uint16_t> origin(block.size());
    std::vector<uint64_t> marked((block.size() + 63) / 64, 0);
    HistoryFreeInflater inflater;
    inflater.Start(out.data(), history.size(), origin.data(), marked.data());
    ASSERT_TRUE(inflater.Inflate(packed.data(), packed.size(), block.size()));
    size_t marks = 0;
    for (size_t k = 0; k < block.size(); ++k) {
      const bool isMarked = (marked[k / 64] >> (k % 64)) & 1;
      marks += isMarked;
      ASSERT_EQ(isMarked ? history[origin[k]] : out[k], block[k]) << "byte " << k;
    }
    EXPECT_GE(marks, 1100u);  // the repeats and the far stretch at least
    std::fill(marked.begin(), marked.end(), 0);
    inflater.Start(out.data(), period - 1, origin.data(), marked.data());
    EXPECT_FALSE(inflater.Inflate(packed.data(), packed.size(), block.size()));
  }
}

// A stream cut short anywhere must be refused, never read past its end.
TEST(MsZipAgainstZlib, EveryTruncationIsRefused) {
  const Bytes data = MakeInput(Kind::kText, 40000, 42);
  const Bytes packed = PackMsZip(data, EvenBlocks(data.size()), 6, Z_DEFAULT_STRATEGY, Z_FINISH);
  for (size_t cut = 0; cut < packed.size(); ++cut) {
    const Bytes part(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
    UnpackedBytes out;
    std::string reason;
    EXPECT_FALSE(InflateMsZip(part.data(), part.size(), &out, &reason)) << "cut at " << cut;
  }
}

}  // namespace
