// The kept threads: how many take part, and what the thread setting accepts.
#include "d3dx/slices.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/processors.h"

namespace {

struct ThreadCountCase {
  const char* text;
  uint32_t count;  // 0: ignored
};

// The whole text must be digits: signs, spaces, fractions, hex and trailing letters all give 0, as
// do values outside the range and one too large for 32 bits.
TEST(Slices, ThreadSettingTakesWholeNumbersFromOneTo256) {
  const ThreadCountCase cases[] = {
      {"1", 1}, {"3", 3},  {"256", 256}, {"0", 0},  {"257", 0}, {"-2", 0},          {"+2", 0},
      {"", 0},  {" 2", 0}, {"2 ", 0},    {"2x", 0}, {"1.5", 0}, {"99999999999", 0}, {"0x4", 0},
  };
  for (const ThreadCountCase& c : cases) EXPECT_EQ(ParseThreadCount(c.text), c.count) << '"' << c.text << '"';
}

// Which threads ran the slices of one job.
std::set<std::thread::id> ThreadsOfOneJob() {
  std::mutex m;
  std::set<std::thread::id> ids;
  ForEachSlice(kMaxSlices, [&](uint32_t) {
    // Long enough that every kept thread has time to join.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (std::chrono::steady_clock::now() < until) {
    }
    // Slices run at the same time and std::set has no locking of its own.
    std::lock_guard<std::mutex> lock(m);
    ids.insert(std::this_thread::get_id());
  });
  return ids;
}

TEST(Slices, NoMoreThreadsTakePartThanTheCountSet) {
  // Going back to 1 after 8 checks that threads already started stay out of later jobs.
  for (uint32_t threads : {1u, 2u, 3u, 8u, 1u}) {
    SetSliceThreads(threads);
    const std::set<std::thread::id> ids = ThreadsOfOneJob();
    // An upper bound only, as the scheduler may keep a thread from joining in time. With one
    // thread the caller must do all the work itself.
    EXPECT_LE(ids.size(), threads) << threads << " threads set";
    if (threads == 1) {
      EXPECT_EQ(ids, std::set<std::thread::id>{std::this_thread::get_id()});
    }
  }
  // The setting outlives the test, so it is put back to 0 for those that follow.
  SetSliceThreads(0);
}

TEST(Slices, EverySliceRunsOnceWhateverTheThreads) {
  // Includes more threads than slices, such as 40 threads for 1 slice.
  for (uint32_t threads : {1u, 2u, 3u, 8u, 40u}) {
    SetSliceThreads(threads);
    for (uint32_t slices : {1u, 2u, 5u, 31u, 32u, 100u}) {
      std::vector<std::atomic<int>> runs(slices);
      ForEachSlice(slices, [&](uint32_t slice) { runs[slice].fetch_add(1, std::memory_order_relaxed); });
      for (uint32_t i = 0; i < slices; ++i)
        EXPECT_EQ(runs[i].load(), 1) << "slice " << i << " of " << slices << " on " << threads << " threads";
    }
  }
  SetSliceThreads(0);
}

#if defined(__linux__)  // the Linux platform's count; the web's is one thread
TEST(Slices, UsableProcessorsFollowTheAffinityMask) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  // Takes the first processor already allowed, since one outside the current mask might be
  // refused.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  // EXPECT, not ASSERT, so a failure here still reaches the line that restores the mask.
  EXPECT_EQ(UsableProcessors(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_GE(UsableProcessors(), 1u);
  EXPECT_LE(UsableProcessors(), static_cast<uint32_t>(CPU_COUNT(&before)));
}
#endif

}  // namespace
