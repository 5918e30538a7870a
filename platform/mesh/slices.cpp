#include "platform/mesh/slices.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct Job {
  void (*run)(void*, uint32_t);
  void* context;
  uint32_t slices;
  std::atomic<uint32_t> next{0};

  void TakeSlices() {
    for (uint32_t i = next.fetch_add(1, std::memory_order_relaxed); i < slices;
         i = next.fetch_add(1, std::memory_order_relaxed))
      run(context, i);
  }
};

// Threads that wait for jobs. Made once and kept until the program ends: mesh passes
// come in bursts, and a worker spins a little after each job before it sleeps.
class SlicePool {
 public:
  // One caller at a time; a second one meanwhile does its slices itself.
  bool TryRun(Job& job) {
    std::unique_lock<std::mutex> caller(busy, std::try_to_lock);
    if (!caller.owns_lock()) return false;
    StartWorkers(job.slices - 1);
    {
      std::lock_guard<std::mutex> lock(m);
      current = &job;
      generation.fetch_add(1, std::memory_order_release);
    }
    // Each worker woken wakes the next, so the caller starts on its own share at once.
    wake.notify_one();
    job.TakeSlices();
    std::unique_lock<std::mutex> lock(m);
    current = nullptr;
    left.wait(lock, [&] { return inside == 0; });
    return true;
  }

 private:
  void StartWorkers(uint32_t wanted) {
    wanted = std::min(wanted, SliceThreads() - 1);
    try {
      while (workers.size() < wanted) workers.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // Fewer threads: the calling thread takes what is left.
    }
  }

  void Work() {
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
      ++inside;
      lock.unlock();
      if (job->next.load(std::memory_order_relaxed) < job->slices) wake.notify_one();
      job->TakeSlices();
      lock.lock();
      if (--inside == 0) left.notify_one();
    }
  }

  std::mutex busy;
  std::mutex m;
  std::condition_variable wake, left;
  std::atomic<uint64_t> generation{0};
  Job* current = nullptr;  // the job workers may join, under m
  uint32_t inside = 0;     // workers in the current job, under m
  std::vector<std::thread> workers;
};

}  // namespace

uint32_t SliceThreads() {
  static const uint32_t threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  return threads;
}

void RunSlices(uint32_t slices, void (*run)(void* context, uint32_t slice), void* context) {
  Job job{run, context, slices};
  if (slices > 1) {
    static SlicePool* const pool = new SlicePool;  // never destroyed: its threads wait to the end
    if (pool->TryRun(job)) return;
  }
  job.TakeSlices();
}
