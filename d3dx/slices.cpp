#include "d3dx/slices.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/processors.h"

namespace {

constexpr auto kHelpersAwaitedAwake = std::chrono::microseconds(50);

// The slices one taker starts with; on its own cache line, since takers that are done
// with theirs take from the others'.
struct alignas(64) Share {
  std::atomic<uint32_t> next{0};
  uint32_t end = 0;
};

struct Job {
  Job(void (*work)(void*, uint32_t), void* data, uint32_t count, uint32_t most)
      : run(work), context(data), slices(count), helpers(most) {
    for (uint32_t t = 0; t <= helpers; ++t) {
      shares[t].next.store(First(t), std::memory_order_relaxed);
      shares[t].end = First(t + 1);
    }
  }

  void (*run)(void*, uint32_t);
  void* context;
  uint32_t slices;
  uint32_t helpers;  // the most kept threads that join it besides the caller
  // Taker t (the caller 0, kept thread k the k-th) starts on the t-th of as many runs
  // of slices as there are takers. Passes over one list in one frame thus put an item
  // on the same thread, whose cache holds it from the pass before, as long as every
  // taker comes; one that is late has its run taken by the others, from its start.
  Share shares[kMaxSlices];

  uint32_t First(uint32_t taker) const { return static_cast<uint32_t>(uint64_t{slices} * taker / (helpers + 1)); }

  void TakeSlices(uint32_t taker) {
    for (uint32_t k = 0; k <= helpers; ++k) {
      Share& share = shares[(taker + k) % (helpers + 1)];
      for (uint32_t i = share.next.fetch_add(1, std::memory_order_relaxed); i < share.end;
           i = share.next.fetch_add(1, std::memory_order_relaxed))
        run(context, i);
    }
  }

  bool SlicesLeft() const {
    for (uint32_t t = 0; t <= helpers; ++t)
      if (shares[t].next.load(std::memory_order_relaxed) < shares[t].end) return true;
    return false;
  }
};

// Threads that wait for jobs. Made once and kept until the program ends: mesh passes
// come in bursts, and a worker spins a little after each job before it sleeps.
class SlicePool {
 public:
  // One caller at a time; a second one meanwhile does its slices itself. The first job
  // that wants help starts every thread the setting allows, not just the ones it wants:
  // a frame loop whose jobs grow would otherwise start threads, and allocate, mid-run.
  bool TryRun(Job& job, uint32_t allowed) {
    std::unique_lock<std::mutex> caller(busy, std::try_to_lock);
    if (!caller.owns_lock()) return false;
    StartWorkers(allowed);
    {
      std::lock_guard<std::mutex> lock(m);
      current = &job;
      generation.fetch_add(1, std::memory_order_release);
    }
    // Each worker woken wakes the next, so the caller starts on its own share at once.
    wake.notify_one();
    job.TakeSlices(0);
    {
      std::lock_guard<std::mutex> lock(m);
      current = nullptr;
    }
    // The helpers' last slices are usually near their end by now: waiting for them a
    // little awake spares the caller a sleep and a wake-up, tens of microseconds a job.
    const auto until = std::chrono::steady_clock::now() + kHelpersAwaitedAwake;
    while (inside.load(std::memory_order_acquire) != 0 && std::chrono::steady_clock::now() < until) {
    }
    std::unique_lock<std::mutex> lock(m);
    left.wait(lock, [&] { return inside.load(std::memory_order_relaxed) == 0; });
    return true;
  }

 private:
  void StartWorkers(uint32_t wanted) {
    try {
      while (workers.size() < wanted) {
        const auto taker = static_cast<uint32_t>(workers.size()) + 1;
        workers.emplace_back([this, taker] { Work(taker); });
      }
    } catch (const std::system_error&) {
      // Fewer threads: the calling thread takes what is left.
    }
  }

  void Work(uint32_t taker) {
    uint64_t seen = 0;
    for (;;) {
      // Spin for a while first: the next pass of the same mesh usually follows at once.
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(500);
      while (generation.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
      std::unique_lock<std::mutex> lock(m);
      wake.wait(lock, [&] { return generation.load(std::memory_order_relaxed) != seen; });
      seen = generation.load(std::memory_order_relaxed);
      Job* job = current;
      if (job == nullptr) continue;
      const bool wakeNext = job->SlicesLeft();
      // A job wants fewer helpers than the pool has threads (or the count now set is
      // smaller): the others pass the wake-up on and stay out.
      if (taker > job->helpers) {
        if (wakeNext) wake.notify_one();
        continue;
      }
      inside.fetch_add(1, std::memory_order_relaxed);
      lock.unlock();
      if (wakeNext) wake.notify_one();
      job->TakeSlices(taker);
      lock.lock();
      if (inside.fetch_sub(1, std::memory_order_release) == 1) left.notify_one();
    }
  }

  std::mutex busy;
  std::mutex m;
  std::condition_variable wake, left;
  std::atomic<uint64_t> generation{0};
  Job* current = nullptr;           // the job workers may join, under m
  std::atomic<uint32_t> inside{0};  // workers in the current job, changed under m
  std::vector<std::thread> workers;
};

constexpr uint32_t kMostThreadsByDefault = 8;
constexpr uint32_t kMostThreadsSet = 256;

// DROVIK_THREADS as a count, or 0 when unset or not a whole number from 1 to 256.
uint32_t ThreadsFromEnvironment() {
  const char* text = std::getenv("DROVIK_THREADS");
  if (text == nullptr) return 0;
  const uint32_t value = ParseThreadCount(text);
  if (value == 0) {
    std::fprintf(stderr, "drovik: DROVIK_THREADS=%s is not a whole number from 1 to %u; ignored\n", text,
                 kMostThreadsSet);
    return 0;
  }
  return value;
}

uint32_t ThreadsFromSetting() {
  static const uint32_t threads = [] {
    const uint32_t set = ThreadsFromEnvironment();
    return set != 0 ? set : std::clamp(UsableProcessors(), 1u, kMostThreadsByDefault);
  }();
  return threads;
}

std::atomic<uint32_t> threads_for_tests{0};

constexpr uint32_t kSmallestSliceByDefault = 2048;
std::atomic<uint32_t> smallest_slice{kSmallestSliceByDefault};

}  // namespace

uint32_t ParseThreadCount(const char* text) {
  uint32_t value = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  if (error != std::errc{} || stop != end || value < 1 || value > kMostThreadsSet) return 0;
  return value;
}

uint32_t SliceThreads() {
  if (!kSlicesOnThreads) return 1;
  const uint32_t set = threads_for_tests.load(std::memory_order_relaxed);
  return set != 0 ? set : ThreadsFromSetting();
}

uint32_t SmallestSlice() { return smallest_slice.load(std::memory_order_relaxed); }

void SetSmallestSlice(uint32_t items) {
  smallest_slice.store(items != 0 ? items : kSmallestSliceByDefault, std::memory_order_relaxed);
}

void SetSliceThreads(uint32_t threads) {
  threads_for_tests.store(std::min(threads, kMostThreadsSet), std::memory_order_relaxed);
}

void RunSlices(uint32_t slices, void (*run)(void* context, uint32_t slice), void* context) {
  const uint32_t threads = SliceThreads();
  Job job{run, context, slices, std::clamp(std::min(slices, threads), 1u, kMaxSlices) - 1};
  if (slices > 1 && threads > 1) {
    static SlicePool* const pool = new SlicePool;  // never destroyed: its threads wait to the end
    if (pool->TryRun(job, std::max(job.helpers, std::min(threads, kMaxSlices) - 1))) return;
  }
  job.TakeSlices(0);
}
