#include "d3dx/xfile/mszip.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "d3dx/slices.h"
#include "d3dx/xfile/inflate.h"
#include "platform/little_endian.h"

namespace {

// Unpacked files larger than this are refused rather than risked in memory.
constexpr uint64_t kMaxUnpacked = uint64_t{1} << 30;

bool Fail(std::string* reason, const char* text) {
  if (reason) *reason = text;
  return false;
}

// Fills in bytes `first` (a multiple of 64) to `end` of a run that come from
// before it, all of which are final by now: `marked` has a bit for each byte
// of the run, `origin` its place in the 32 KB before the run.
void FillInHistory(uint8_t* run, const uint64_t* marked, const uint16_t* origin, size_t first, size_t end) {
  constexpr auto kBack = static_cast<std::ptrdiff_t>(kInflateWindow);
  for (size_t w = first / 64; w < (end + 63) / 64; ++w) {
    const size_t at = w * 64;
    uint64_t m = marked[w];
    if (m == ~uint64_t{0}) {
      for (size_t k = 0; k < 64; ++k) run[at + k] = run[origin[at + k] - kBack];
      continue;
    }
    for (; m != 0; m &= m - 1) {
      const size_t k = at + static_cast<size_t>(__builtin_ctzll(m));
      run[k] = run[origin[k] - kBack];
    }
  }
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

// More runs than threads even out their work; fewer leave fewer bytes whose
// history is filled in afterwards.
constexpr uint64_t kRunsPerThread = 3;
constexpr size_t kPiece = 16384;  // bytes of a run filled in by one thread at a time

bool InflateMsZip(const uint8_t* data, size_t size, UnpackedBytes* out, std::string* reason) {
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

  // The blocks are decoded in runs, on several threads, each run with no
  // history before it: its bytes from there are marked, and filled in once the
  // run before it is complete, on as many threads as are free.
  const size_t threads = std::min<size_t>(SliceThreads(), blocks.size() / 4);
  // Decoding takes time by the bits read more than by the bytes written.
  size_t packedTotal = 0;
  for (const BlockHeader& b : blocks) packedTotal += b.packed;
  const size_t runSize = packedTotal / ((threads + 1) * kRunsPerThread) + 1;
  std::vector<size_t> runBlock{0};  // the first block of each run, then the end
  std::vector<size_t> begin{0};     // where each run starts in the output, then the end
  std::vector<const uint8_t*> input(blocks.size());
  const uint8_t* in = data + 4;
  for (size_t i = 0, at = 0, packed = 0; i < blocks.size(); ++i) {
    input[i] = in + 6;  // after the header and "CK"
    in += 6 + blocks[i].packed;
    at += blocks[i].unpacked;
    packed += blocks[i].packed;
    if (packed >= runSize || i + 1 == blocks.size()) {
      runBlock.push_back(i + 1);
      begin.push_back(at);
      packed = 0;
    }
  }
  const size_t n = begin.size() - 1;
  // A run's history is filled in in pieces, on as many threads as are free.
  std::vector<size_t> pieceBegin(n + 1, 0);
  for (size_t r = 0; r < n; ++r) pieceBegin[r + 1] = pieceBegin[r] + (begin[r + 1] - begin[r] + kPiece - 1) / kPiece;
  out->resize(static_cast<size_t>(total));
  std::vector<size_t> markBegin(n + 1, 0);
  for (size_t r = 0; r < n; ++r) markBegin[r + 1] = markBegin[r] + (begin[r + 1] - begin[r] + 63) / 64;
  std::unique_ptr<uint64_t[]> marked(new uint64_t[markBegin.back()]);
  std::unique_ptr<uint16_t[]> origin(new uint16_t[static_cast<size_t>(total)]);
  enum : uint8_t { kPending, kDecoded, kCorrupt };
  std::unique_ptr<std::atomic<uint8_t>[]> state(new std::atomic<uint8_t>[n]);
  std::unique_ptr<std::atomic<bool>[]> complete(new std::atomic<bool>[n]);
  std::unique_ptr<std::atomic<size_t>[]> piecesDone(new std::atomic<size_t>[n]);
  for (size_t r = 0; r < n; ++r) {
    state[r].store(kPending, std::memory_order_relaxed);
    complete[r].store(false, std::memory_order_relaxed);
    piecesDone[r].store(0, std::memory_order_relaxed);
  }
  std::atomic<size_t> nextDecode{0};
  std::atomic<size_t> decoded{0};  // runs 0 to this one (excluded) are decoded
  std::atomic<size_t> nextFill{0};
  std::atomic<bool> failed{false};
  // Moves `decoded` on past every run now decoded; whichever thread decodes
  // the run it waits at moves it on.
  auto advance = [&] {
    size_t at = decoded.load();
    while (at < n) {
      const uint8_t s = state[at].load();
      if (s == kCorrupt) failed = true;
      if (s != kDecoded) return;
      if (decoded.compare_exchange_weak(at, at + 1)) ++at;
    }
  };
  auto decode = [&](HistoryFreeInflater* inflater, size_t r) {
    std::memset(marked.get() + markBegin[r], 0, (markBegin[r + 1] - markBegin[r]) * sizeof(uint64_t));
    inflater->Start(out->data() + begin[r], begin[r], origin.get() + begin[r], marked.get() + markBegin[r]);
    for (size_t i = runBlock[r]; i < runBlock[r + 1]; ++i)
      if (!inflater->Inflate(input[i], blocks[i].packed, blocks[i].unpacked)) return false;
    return true;
  };
  // Each taker works on until everything is filled in, so one alone does it all.
  const auto work = [&] {
    HistoryFreeInflater inflater;
    while (!failed.load(std::memory_order_relaxed)) {
      // Runs are filled in one after another, each once the one before is complete.
      size_t p = nextFill.load();
      if (p == pieceBegin[n]) return;
      const size_t f =
          static_cast<size_t>(std::upper_bound(pieceBegin.begin(), pieceBegin.end(), p) - pieceBegin.begin()) - 1;
      if (f < decoded.load() && (f == 0 || complete[f - 1].load(std::memory_order_acquire))) {
        if (nextFill.compare_exchange_strong(p, p + 1)) {
          const size_t size = begin[f + 1] - begin[f], first = (p - pieceBegin[f]) * kPiece;
          FillInHistory(out->data() + begin[f], marked.get() + markBegin[f], origin.get() + begin[f], first,
                        std::min(size, first + kPiece));
          if (piecesDone[f].fetch_add(1) + 1 == pieceBegin[f + 1] - pieceBegin[f])
            complete[f].store(true, std::memory_order_release);
        }
        continue;
      }
      const size_t r = nextDecode.load() < n ? nextDecode.fetch_add(1) : n;
      if (r >= n) {
        std::this_thread::yield();  // a run before the next to fill is still being decoded
        continue;
      }
      state[r].store(decode(&inflater, r) ? kDecoded : kCorrupt);
      advance();
    }
  };
  ForEachSlice(static_cast<uint32_t>(threads + 1), [&](uint32_t) { work(); });
  if (failed || nextFill.load() != pieceBegin[n]) {
    out->clear();
    return Fail(reason, "compressed block is not valid deflate data");
  }
  return true;
}
