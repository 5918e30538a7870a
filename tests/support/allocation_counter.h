#pragma once
// Counts heap allocations while a CountAllocations is alive, makes nothrow ones
// fail while a FailNothrowAllocations is, and one allocation of another thread while a
// FailOneAllocationOffThisThread is. Replaces the global operator new, so include it
// from exactly one source file of a test program.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <thread>

struct AllocationCounts {
  bool counting = false;
  long all = 0;
  size_t watchedSize = 0;  // allocations of exactly this many bytes are counted in watched too
  long watched = 0;
  long nothrowPassing = 0;  // nothrow allocations: this many go through, then nothrowFailing fail
  long nothrowFailing = 0;
  std::thread::id failingSpared;              // the thread whose allocations pass
  std::atomic<bool> failOneElsewhere{false};  // the next allocation of another thread fails
};

inline AllocationCounts& Allocations() {
  static AllocationCounts counts;
  return counts;
}

class CountAllocations {
 public:
  explicit CountAllocations(size_t watchedSize = 0) {
    AllocationCounts& a = Allocations();
    a.all = a.watched = 0;
    a.watchedSize = watchedSize;
    a.counting = true;
  }
  ~CountAllocations() { Allocations().counting = false; }
  CountAllocations(const CountAllocations&) = delete;
  CountAllocations& operator=(const CountAllocations&) = delete;
  long count() const { return Allocations().all; }
  long watched() const { return Allocations().watched; }  // of watchedSize bytes
};

class FailNothrowAllocations {
 public:
  FailNothrowAllocations(long passing, long failing) {
    Allocations().nothrowPassing = passing;
    Allocations().nothrowFailing = failing;
  }
  ~FailNothrowAllocations() { Allocations().nothrowPassing = Allocations().nothrowFailing = 0; }
  FailNothrowAllocations(const FailNothrowAllocations&) = delete;
  FailNothrowAllocations& operator=(const FailNothrowAllocations&) = delete;
};

// The next allocation (of the throwing kind) made on any other thread than the one
// that makes this fails, once.
class FailOneAllocationOffThisThread {
 public:
  FailOneAllocationOffThisThread() {
    Allocations().failingSpared = std::this_thread::get_id();
    Allocations().failOneElsewhere.store(true, std::memory_order_release);
  }
  ~FailOneAllocationOffThisThread() { Allocations().failOneElsewhere.store(false); }
  FailOneAllocationOffThisThread(const FailOneAllocationOffThisThread&) = delete;
  FailOneAllocationOffThisThread& operator=(const FailOneAllocationOffThisThread&) = delete;
  bool Failed() const { return !Allocations().failOneElsewhere.load(); }
};

// Kept out of line: GCC would otherwise see malloc and free meet through new and delete.
[[gnu::noinline]] inline void CountAllocation(size_t bytes) {
  AllocationCounts& a = Allocations();
  if (a.counting) {
    ++a.all;
    if (bytes == a.watchedSize) ++a.watched;
  }
}

[[gnu::noinline]] inline void* AllocateCounted(size_t bytes) {
  CountAllocation(bytes);
  return std::malloc(bytes ? bytes : 1);
}

// Ships are aligned to a cache line: the aligned forms count and fail as the others do.
[[gnu::noinline]] inline void* AllocateAlignedCounted(size_t bytes, std::align_val_t alignment) {
  CountAllocation(bytes);
  const auto align = static_cast<size_t>(alignment);
  const size_t rounded = (bytes + align - 1) / align * align;
#if defined(_WIN32)
  return _aligned_malloc(rounded ? rounded : align, align);
#else
  return std::aligned_alloc(align, rounded ? rounded : align);
#endif
}

inline void FreeAligned(void* p) {
#if defined(_WIN32)
  _aligned_free(p);
#else
  std::free(p);
#endif
}

// Whether this throwing allocation is the one of another thread that is to fail.
inline bool ThrowingAllocationFails() {
  AllocationCounts& a = Allocations();
  return a.failOneElsewhere.load(std::memory_order_acquire) && std::this_thread::get_id() != a.failingSpared &&
         a.failOneElsewhere.exchange(false);
}

// Whether this nothrow allocation is one of those that are to fail.
inline bool NothrowAllocationFails() {
  AllocationCounts& a = Allocations();
  if (a.nothrowPassing > 0) {
    --a.nothrowPassing;
  } else if (a.nothrowFailing > 0) {
    --a.nothrowFailing;
    return true;
  }
  return false;
}

[[gnu::noinline]] void* operator new(size_t bytes) {
  if (ThrowingAllocationFails()) throw std::bad_alloc();
  if (void* p = AllocateCounted(bytes)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](size_t bytes) { return ::operator new(bytes); }
// The library's temporary buffers (std::stable_sort) come through the nothrow forms;
// every form must meet the same delete, or the sanitizers see a mismatch.
[[gnu::noinline]] void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
  return NothrowAllocationFails() ? nullptr : AllocateCounted(bytes);
}
[[gnu::noinline]] void* operator new[](size_t bytes, const std::nothrow_t& tag) noexcept {
  return ::operator new(bytes, tag);
}
[[gnu::noinline]] void* operator new(size_t bytes, std::align_val_t alignment) {
  if (ThrowingAllocationFails()) throw std::bad_alloc();
  if (void* p = AllocateAlignedCounted(bytes, alignment)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](size_t bytes, std::align_val_t alignment) {
  return ::operator new(bytes, alignment);
}
[[gnu::noinline]] void* operator new(size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return NothrowAllocationFails() ? nullptr : AllocateAlignedCounted(bytes, alignment);
}
[[gnu::noinline]] void* operator new[](size_t bytes, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
  return ::operator new(bytes, alignment, tag);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept { FreeAligned(p); }
[[gnu::noinline]] void operator delete(void* p, size_t, std::align_val_t) noexcept { FreeAligned(p); }
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t) noexcept { FreeAligned(p); }
[[gnu::noinline]] void operator delete[](void* p, size_t, std::align_val_t) noexcept { FreeAligned(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(p); }
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(p); }
