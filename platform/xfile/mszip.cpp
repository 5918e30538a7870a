#include "platform/xfile/mszip.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/little_endian.h"
#include "platform/xfile/inflate.h"

namespace {

// Unpacked files larger than this are refused rather than risked in memory.
constexpr uint64_t kMaxUnpacked = uint64_t{1} << 30;

bool Fail(std::string* reason, const char* text) {
  if (reason) *reason = text;
  return false;
}

// Writes a block's plain bytes into place and lists its marks, each as its place in
// the block (high half) and its byte of the history (low half). `marks` has room
// for `count`; returns how many it holds.
size_t Narrow(const uint16_t* values, size_t count, uint8_t* to, uint32_t* marks) {
  constexpr size_t kRun = 32;
  constexpr uint64_t kHigh = 0xFF00FF00FF00FF00ull;  // the high byte of four values
  size_t found = 0;
  for (size_t i = 0; i < count; i += kRun) {
    const size_t n = std::min(kRun, count - i);
    if (n == kRun) {
      uint64_t any = 0;
      for (size_t k = 0; k < kRun; k += 4) {
        uint64_t four;
        std::memcpy(&four, values + i + k, 8);
        any |= four;
      }
      if ((any & kHigh) == 0) {
        for (size_t k = 0; k < kRun; ++k) to[i + k] = static_cast<uint8_t>(values[i + k]);
        continue;
      }
    }
    for (size_t k = i; k < i + n; ++k) {
      const uint16_t v = values[k];
      to[k] = static_cast<uint8_t>(v);  // a mark's byte is overwritten when it is filled in
      marks[found] = static_cast<uint32_t>(k) << 16 | static_cast<uint16_t>(v - kHistoryBase);
      found += v >= kHistoryBase;
    }
  }
  return found;
}

// Fills a block's marks from the bytes before it, all of which are final by now;
// false for a mark before the start of the data.
bool FillInHistory(const std::vector<uint32_t>& marks, uint8_t* out, size_t start) {
  for (const uint32_t mark : marks) {
    const size_t back = kInflateWindow - (mark & 0xFFFFu);  // 1 to 32768 bytes before the block
    if (back > start) return false;
    out[start + (mark >> 16)] = out[start - back];
  }
  return true;
}

}  // namespace

// One block header: 16-bit unpacked size, 16-bit packed size, then "CK".
struct BlockHeader {
  size_t unpacked;
  size_t packed;  // the deflate data after "CK"
};

// Deflate never gives more than this many bytes from one byte of input (a
// length-258 match in two bits), so a block cannot honestly claim more.
constexpr size_t kMaxExpansion = 1032;

bool InflateMsZip(const uint8_t* data, size_t size, std::vector<uint8_t>* out, std::string* reason) {
  out->clear();
  if (size < 4) return Fail(reason, "compressed file ends before its unpacked size");
  const uint32_t statedTotal = ReadLittleEndian32(data);
  if (statedTotal < 16) return Fail(reason, "compressed file states an unpacked size smaller than its header");
  const uint64_t expected = statedTotal - 16u;
  if (expected > kMaxUnpacked) return Fail(reason, "compressed file states an unpacked size too large to load");

  // The chain of block headers first, so the output is one buffer of the size the
  // blocks can really fill.
  std::vector<BlockHeader> blocks;
  uint64_t total = 0;
  for (size_t at = 4; total < expected;) {
    if (size - at < 6) return Fail(reason, "compressed file ends inside a block header");
    const BlockHeader b{ReadLittleEndian16(data + at), ReadLittleEndian16(data + at + 2)};
    at += 4;
    if (b.packed < 2 || b.packed > size - at) return Fail(reason, "compressed block runs past the end of the file");
    if (data[at] != 'C' || data[at + 1] != 'K') return Fail(reason, "compressed block lacks its CK signature");
    if (b.unpacked == 0 || total + b.unpacked > expected)
      return Fail(reason, "compressed block unpacks past the stated size");
    if (b.unpacked > (b.packed - 2) * kMaxExpansion) return Fail(reason, "compressed block is not valid deflate data");
    blocks.push_back({b.unpacked, b.packed - 2});
    total += b.unpacked;
    at += b.packed;
  }

  // Every block is decoded on its own, on several threads, its plain bytes put in
  // place and its references to the history before it listed; those are filled in
  // block by block, in order, as the blocks come in.
  std::vector<size_t> begin(blocks.size() + 1, 0);
  std::vector<const uint8_t*> input(blocks.size());
  const uint8_t* in = data + 4;
  for (size_t i = 0; i < blocks.size(); ++i) {
    input[i] = in + 6;  // after the header and "CK"
    in += 6 + blocks[i].packed;
    begin[i + 1] = begin[i] + blocks[i].unpacked;
  }
  out->resize(static_cast<size_t>(total));
  std::vector<std::vector<uint32_t>> marks(blocks.size());
  enum : uint8_t { kPending, kDecoded, kCorrupt };
  std::unique_ptr<std::atomic<uint8_t>[]> state(new std::atomic<uint8_t>[blocks.size()]);
  for (size_t i = 0; i < blocks.size(); ++i) state[i].store(kPending, std::memory_order_relaxed);
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  auto decode = [&] {
    std::vector<uint16_t> values(0xFFFF);  // one block's worth
    std::vector<uint32_t> found(0xFFFF);
    while (!stop.load(std::memory_order_relaxed)) {
      const size_t i = next.fetch_add(1);
      if (i >= blocks.size()) return;
      const bool good = InflateWithoutHistory(input[i], blocks[i].packed, values.data(), blocks[i].unpacked);
      if (good) {
        const size_t n = Narrow(values.data(), blocks[i].unpacked, out->data() + begin[i], found.data());
        marks[i].assign(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(n));
      }
      state[i].store(good ? kDecoded : kCorrupt, std::memory_order_release);
    }
  };
  const size_t threads = std::min<size_t>({std::thread::hardware_concurrency(), 8, blocks.size() / 4});
  std::vector<std::thread> workers;
  try {
    for (size_t t = 0; t < threads; ++t) workers.emplace_back(decode);
  } catch (const std::system_error&) {
    // Fewer threads, or none: what is left is decoded here.
  }
  bool ok = true;
  for (size_t i = 0; i < blocks.size() && ok; ++i) {
    uint8_t s;
    while ((s = state[i].load(std::memory_order_acquire)) == kPending) {
      if (workers.empty()) {
        decode();  // alone: this thread decodes everything first
      } else {
        std::this_thread::yield();
      }
    }
    ok = s == kDecoded && FillInHistory(marks[i], out->data(), begin[i]);
  }
  stop = true;
  for (std::thread& w : workers) w.join();
  if (!ok) {
    out->clear();
    return Fail(reason, "compressed block is not valid deflate data");
  }
  return true;
}
