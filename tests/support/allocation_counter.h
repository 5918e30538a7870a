#pragma once
// Counts heap allocations while a CountAllocations is alive. Replaces the global operator
// new, so include it from exactly one source file of a test program.
#include <cstdlib>
#include <new>

inline int& AllocationsCounted() {
  static int count = 0;
  return count;
}
inline bool& CountingAllocations() {
  static bool on = false;
  return on;
}

class CountAllocations {
 public:
  CountAllocations() {
    AllocationsCounted() = 0;
    CountingAllocations() = true;
  }
  ~CountAllocations() { CountingAllocations() = false; }
  int count() const { return AllocationsCounted(); }
};

// Kept out of line: GCC would otherwise see malloc and free meet through new and delete.
[[gnu::noinline]] void* operator new(size_t bytes) {
  if (CountingAllocations()) ++AllocationsCounted();
  if (void* p = std::malloc(bytes ? bytes : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](size_t bytes) { return ::operator new(bytes); }
// The library's temporary buffers (std::stable_sort) come through the nothrow forms;
// every form must meet the same delete, or the sanitizers see a mismatch.
[[gnu::noinline]] void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
  if (CountingAllocations()) ++AllocationsCounted();
  return std::malloc(bytes ? bytes : 1);
}
[[gnu::noinline]] void* operator new[](size_t bytes, const std::nothrow_t& tag) noexcept {
  return ::operator new(bytes, tag);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
