#include "d3dx/xfile/mszip.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "d3dx/slices.h"
#include "d3dx/xfile/inflate.h"
#include "platform/contract.h"
#include "platform/little_endian.h"

namespace {

// Unpacked files larger than this are refused before anything is unpacked. The largest
// model we know of unpacks to under 7 MB; 256 MiB is room for far more than a game
// draws, and keeps one hostile file's cost to seconds and well under a gigabyte.
constexpr uint64_t kMaxUnpacked = uint64_t{256} << 20;

// Deflate never gives more than this many bytes from one byte of input (a
// length-258 match in two bits), so a block cannot honestly claim more.
constexpr size_t kMaxExpansion = 1032;

// More runs than threads even out their work; fewer leave fewer bytes whose
// history is filled in afterwards.
constexpr uint64_t kRunsPerThread = 3;
// A run's history-free decode keeps 2 bytes of origin per byte until it is filled in:
// capping the run caps that memory, whatever the file's size.
constexpr size_t kMostRunBytes = size_t{1} << 20;
constexpr size_t kPiece = 16384;  // bytes of a run filled in by one thread at a time

bool Fail(std::string* reason, const char* text) {
  if (reason) *reason = text;
  return false;
}

struct Block {
  const uint8_t* input;  // the deflate data after "CK"
  size_t packed;
  size_t unpacked;
};

// The chain of block headers, each a 16-bit unpacked size, a 16-bit packed size and
// "CK", checked against the stated size before anything is unpacked.
bool ScanBlocks(const uint8_t* data, size_t size, std::vector<Block>* blocks, size_t* total, std::string* reason) {
  if (size < 4) return Fail(reason, "compressed file ends before its unpacked size");
  const uint32_t statedTotal = ReadLittleEndian32(data);
  if (statedTotal < 16) return Fail(reason, "compressed file states an unpacked size smaller than its header");
  const uint64_t expected = statedTotal - 16u;
  if (expected > kMaxUnpacked) return Fail(reason, "compressed file states an unpacked size over 256 MiB");
  uint64_t sum = 0;
  for (size_t at = 4; sum < expected;) {
    if (size - at < 6) return Fail(reason, "compressed file ends inside a block header");
    const size_t unpacked = ReadLittleEndian16(data + at), packed = ReadLittleEndian16(data + at + 2);
    at += 4;
    if (packed < 2 || packed > size - at) return Fail(reason, "compressed block runs past the end of the file");
    if (data[at] != 'C' || data[at + 1] != 'K') return Fail(reason, "compressed block lacks its CK signature");
    if (unpacked == 0 || sum + unpacked > expected)
      return Fail(reason, "compressed block unpacks past the stated size");
    if (unpacked > (packed - 2) * kMaxExpansion) return Fail(reason, "compressed block is not valid deflate data");
    blocks->push_back({data + at + 2, packed - 2, unpacked});
    sum += unpacked;
    at += packed;
  }
  *total = static_cast<size_t>(sum);
  return true;
}

// Runs of whole blocks, each decoded with no history before it. Run 0 has none to
// miss; the bytes a later run takes from before it are filled in afterwards, in pieces.
struct RunPlan {
  std::vector<size_t> firstBlock;  // of each run, then the end
  std::vector<size_t> begin;       // each run's place in the output, then the end
  std::vector<size_t> firstPiece;  // each run's first piece of filling in, then the end

  size_t Runs() const { return begin.size() - 1; }
  size_t Bytes(size_t run) const { return begin[run + 1] - begin[run]; }
  size_t Pieces(size_t run) const { return firstPiece[run + 1] - firstPiece[run]; }
};

RunPlan PlanRuns(const std::vector<Block>& blocks, size_t threads) {
  // Decoding takes time by the bits read more than by the bytes written. One thread
  // decodes everything as one run.
  size_t packedTotal = 0;
  for (const Block& b : blocks) packedTotal += b.packed;
  const size_t runPacked = threads <= 1 ? packedTotal + 1 : packedTotal / (threads * kRunsPerThread) + 1;
  const size_t runBytes = threads <= 1 ? SIZE_MAX : kMostRunBytes;
  RunPlan plan{{0}, {0}, {0, 0}};
  for (size_t i = 0, at = 0, packed = 0; i < blocks.size(); ++i) {
    at += blocks[i].unpacked;
    packed += blocks[i].packed;
    if (packed >= runPacked || at - plan.begin.back() >= runBytes || i + 1 == blocks.size()) {
      plan.firstBlock.push_back(i + 1);
      plan.begin.push_back(at);
      packed = 0;
    }
  }
  for (size_t r = 1; r < plan.Runs(); ++r)
    plan.firstPiece.push_back(plan.firstPiece.back() + (plan.Bytes(r) + kPiece - 1) / kPiece);
  return plan;
}

// Where the runs after the first keep, until they are filled in, a bit per byte that
// comes from before the run and that byte's place in the 32 KB before it. A run takes
// the slot of the run `Count()` before it, so the memory is that of a few runs; each
// slot is as long as the longest of its runs.
class HistorySlots {
 public:
  HistorySlots(const RunPlan& plan, size_t count) : count(count), originAt(count + 1, 0), markAt(count + 1, 0) {
    std::vector<size_t> longest(count, 0);
    for (size_t r = 1; r < plan.Runs(); ++r) longest[Slot(r)] = std::max(longest[Slot(r)], plan.Bytes(r));
    for (size_t s = 0; s < count; ++s) {
      originAt[s + 1] = originAt[s] + longest[s];
      markAt[s + 1] = markAt[s] + (longest[s] + 63) / 64;
    }
    origin.reset(new uint16_t[originAt[count]]);
    marked.reset(new uint64_t[markAt[count]]);
  }

  size_t Count() const { return count; }
  uint16_t* Origin(size_t run) { return origin.get() + originAt[Slot(run)]; }
  uint64_t* Marked(size_t run) { return marked.get() + markAt[Slot(run)]; }

 private:
  size_t Slot(size_t run) const {
    DROVIK_ASSERT(run > 0, "the first run has nothing before it to mark");
    return (run - 1) % count;
  }

  size_t count;
  std::vector<size_t> originAt, markAt;  // where each slot starts, then the end
  std::unique_ptr<uint16_t[]> origin;
  std::unique_ptr<uint64_t[]> marked;
};

// Hands out the work of the runs and says who owns what:
// - a run, its output and its slot belong to the thread that takes it to decode,
//   which may take it once the run whose slot it takes is complete;
// - once decoded, and once the run before it is complete, its pieces go to whichever
//   threads take them, each piece to one;
// - when its last piece is in, the run is complete, and its slot free.
// Runs complete in order, so "complete" is one count.
class RunScheduler {
 public:
  enum class Task { kDecode, kFill, kWait, kDone };
  struct Step {
    Task task;
    size_t run = 0;
    size_t piece = 0;  // of the run, for kFill
  };

  RunScheduler(const RunPlan& plan, size_t slots)
      : plan(plan), slots(slots), state(new std::atomic<uint8_t>[plan.Runs()]) {
    for (size_t r = 0; r < plan.Runs(); ++r) state[r].store(kPending, std::memory_order_relaxed);
  }

  Step Next() {
    for (;;) {
      if (failed.load(std::memory_order_relaxed)) return {Task::kDone};
      size_t p = nextFill.load();
      if (p < plan.firstPiece.back()) {
        const size_t f = RunOfPiece(p);
        if (f == completed.load(std::memory_order_acquire) && state[f].load(std::memory_order_acquire) == kDecoded) {
          if (!nextFill.compare_exchange_strong(p, p + 1)) continue;
          return {Task::kFill, f, p - plan.firstPiece[f]};
        }
      }
      size_t r = nextDecode.load();
      if (r < plan.Runs() && r < completed.load(std::memory_order_acquire) + slots) {
        if (!nextDecode.compare_exchange_strong(r, r + 1)) continue;
        return {Task::kDecode, r};
      }
      return {completed.load() == plan.Runs() ? Task::kDone : Task::kWait};
    }
  }

  void Decoded(size_t run, bool good) {
    DROVIK_ASSERT(state[run].load() == kPending, "a run is decoded once");
    state[run].store(good ? kDecoded : kCorrupt, std::memory_order_release);
    if (!good) failed = true;
    if (good && run == 0) completed.store(1, std::memory_order_release);  // nothing to fill in
  }

  void Filled(size_t run) {
    DROVIK_ASSERT(run == completed.load() && state[run].load() == kDecoded,
                  "a piece is filled in only after its run is decoded and the run before is complete");
    const size_t done = piecesDone.fetch_add(1) + 1;
    DROVIK_ASSERT(done <= plan.Pieces(run), "each piece is filled in once");
    if (done < plan.Pieces(run)) return;
    piecesDone.store(0);  // before the next run's pieces can be taken
    completed.store(run + 1, std::memory_order_release);
  }

  bool Failed() const { return failed.load(); }

  // After the threads: every run decoded and every piece filled in.
  bool AllComplete() const {
    if (failed.load() || completed.load() != plan.Runs()) return false;
    DROVIK_ASSERT(nextFill.load() == plan.firstPiece.back() && nextDecode.load() == plan.Runs(),
                  "a complete unpacking handed out every run and every piece");
    return true;
  }

 private:
  enum : uint8_t { kPending, kDecoded, kCorrupt };

  size_t RunOfPiece(size_t piece) const {
    return static_cast<size_t>(std::upper_bound(plan.firstPiece.begin(), plan.firstPiece.end(), piece) -
                               plan.firstPiece.begin()) -
           1;
  }

  const RunPlan& plan;
  const size_t slots;
  std::unique_ptr<std::atomic<uint8_t>[]> state;
  std::atomic<size_t> nextDecode{0};
  std::atomic<size_t> nextFill{0};
  std::atomic<size_t> completed{0};   // runs 0 to this one (excluded) are complete
  std::atomic<size_t> piecesDone{0};  // of the run being filled in
  std::atomic<bool> failed{false};
};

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

bool DecodeRun(const RunPlan& plan, const std::vector<Block>& blocks, size_t r, HistorySlots* slots, uint8_t* out,
               HistoryFreeInflater* inflater) {
  uint16_t* origin = nullptr;
  uint64_t* marked = nullptr;
  if (r > 0) {
    origin = slots->Origin(r);
    marked = slots->Marked(r);
    std::memset(marked, 0, (plan.Bytes(r) + 63) / 64 * sizeof *marked);
  }
  inflater->Start(out + plan.begin[r], plan.begin[r], origin, marked);
  for (size_t i = plan.firstBlock[r]; i < plan.firstBlock[r + 1]; ++i)
    if (!inflater->Inflate(blocks[i].input, blocks[i].packed, blocks[i].unpacked)) return false;
  return true;
}

}  // namespace

bool InflateMsZip(const uint8_t* data, size_t size, UnpackedBytes* out, std::string* reason) {
  out->clear();
  std::vector<Block> blocks;
  size_t total = 0;
  if (!ScanBlocks(data, size, &blocks, &total, reason)) return false;

  const size_t threads = std::clamp<size_t>(std::min<size_t>(SliceThreads(), blocks.size() / 4), 1, kMaxSlices);
  const RunPlan plan = PlanRuns(blocks, threads);
  // Two slots a thread: with one and a spare, threads waited for the slot of a run
  // still being filled in, and car2.x unpacked 2-8% slower (in turn); more gain nothing.
  HistorySlots slots(plan, std::min(2 * threads, std::max<size_t>(plan.Runs(), 2) - 1));
  std::vector<HistoryFreeInflater> inflaters(threads);
  RunScheduler scheduler(plan, slots.Count());
  out->resize(total);
  // Each thread works on until everything is filled in, so one alone does it all.
  ForEachSlice(static_cast<uint32_t>(threads), [&](uint32_t slice) {
    for (;;) {
      const RunScheduler::Step step = scheduler.Next();
      if (step.task == RunScheduler::Task::kDone) return;
      if (step.task == RunScheduler::Task::kWait) {
        std::this_thread::yield();  // a run before the next to fill is still being decoded
      } else if (step.task == RunScheduler::Task::kDecode) {
        scheduler.Decoded(step.run, DecodeRun(plan, blocks, step.run, &slots, out->data(), &inflaters[slice]));
      } else {
        const size_t first = step.piece * kPiece;
        FillInHistory(out->data() + plan.begin[step.run], slots.Marked(step.run), slots.Origin(step.run), first,
                      std::min(plan.Bytes(step.run), first + kPiece));
        scheduler.Filled(step.run);
      }
    }
  });
  if (!scheduler.AllComplete()) {
    out->clear();
    return Fail(reason, "compressed block is not valid deflate data");
  }
  return true;
}
