#include "platform/xfile/helper_threads.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

class HelperThreads {
 public:
  void Run(size_t helpers, const std::function<void()>& task) {
    std::unique_lock<std::mutex> use(inUse, std::try_to_lock);
    if (!use.owns_lock()) {
      task();
      return;
    }
    {
      std::lock_guard<std::mutex> hold(lock);
      Grow(helpers);
      current = &task;
      wanted = helpers < threads.size() ? helpers : threads.size();
      taken = 0;
      ++generation;
    }
    wake.notify_all();
    task();
    {
      std::lock_guard<std::mutex> hold(lock);
      wanted = taken;  // a helper that has not woken yet stays out of it
    }
    // The helpers still at it are about done too: waiting to be woken would take longer.
    while (running.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  }

 private:
  // Under `lock`.
  void Grow(size_t helpers) {
    try {
      while (threads.size() < helpers) {
        threads.emplace_back([this] { Serve(); });
        threads.back().detach();
      }
    } catch (const std::system_error&) {
      // As many as the system gives.
    }
  }

  void Serve() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      wake.wait(hold, [&] { return generation != seen; });
      seen = generation;
      if (taken >= wanted) continue;
      ++taken;
      running.fetch_add(1, std::memory_order_relaxed);
      const std::function<void()>* task = current;
      hold.unlock();
      (*task)();
      running.fetch_sub(1, std::memory_order_release);
      hold.lock();
    }
  }

  std::mutex inUse;  // one call at a time has the helpers
  std::mutex lock;
  std::condition_variable wake;
  std::vector<std::thread> threads;
  const std::function<void()>* current = nullptr;
  uint64_t generation = 0;
  size_t wanted = 0, taken = 0;
  std::atomic<size_t> running{0};
};

}  // namespace

void RunWithHelpers(size_t helpers, const std::function<void()>& task) {
  // Never destroyed: its threads wait for work until the process ends.
  static HelperThreads* const pool = new HelperThreads;
  pool->Run(helpers, task);
}
