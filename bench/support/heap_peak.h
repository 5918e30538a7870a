#pragma once
// The most heap a stretch of code holds at once, over every form of operator new
// (libraries loaded beside the program allocate through it too). Replaces the
// global operator new, so include it from exactly one source file of a program.
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace heap_peak {
inline std::atomic<bool> watching{false};
inline std::atomic<long long> live{0};
inline std::atomic<long long> peak{0};

inline void* Take(size_t bytes) {
  void* p = std::malloc(bytes ? bytes : 1);
  if (p && watching.load(std::memory_order_relaxed)) {
    const long long now =
        live.fetch_add(static_cast<long long>(malloc_usable_size(p))) + static_cast<long long>(malloc_usable_size(p));
    long long seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
  }
  return p;
}
inline void Give(void* p) {
  if (p && watching.load(std::memory_order_relaxed)) live.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
  std::free(p);
}
}  // namespace heap_peak

// Peak bytes held by what `work` allocates, above what was held when it began.
// Blocks freed during the watch that were taken before it count as negative, so
// the figure never exceeds the truth.
template <typename Work>
long long PeakHeapBytes(Work&& work) {
  heap_peak::live = 0;
  heap_peak::peak = 0;
  heap_peak::watching = true;
  work();
  heap_peak::watching = false;
  return heap_peak::peak.load();
}

[[gnu::noinline]] void* operator new(size_t bytes) {
  if (void* p = heap_peak::Take(bytes)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](size_t bytes) { return ::operator new(bytes); }
[[gnu::noinline]] void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return heap_peak::Take(bytes); }
[[gnu::noinline]] void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return heap_peak::Take(bytes); }
[[gnu::noinline]] void operator delete(void* p) noexcept { heap_peak::Give(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { heap_peak::Give(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { heap_peak::Give(p); }
[[gnu::noinline]] void operator delete[](void* p, size_t) noexcept { heap_peak::Give(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { heap_peak::Give(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { heap_peak::Give(p); }
