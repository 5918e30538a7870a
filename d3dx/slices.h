// Work cut into slices run on a few threads kept for it, for the mesh passes, the
// unpacking of models and the frame's simulation, whose results must not depend on
// how the threads are scheduled: each slice writes only what is its own.
//
// A slice does not throw: an exception that leaves one ends the process, on whichever
// thread it ran. Slices should not allocate; the few that must run through
// InSlicesThatAllocate, which hands their allocation failure to the calling thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

constexpr uint32_t kMaxSlices = 32;

// Whether kept threads take slices at all. A build without them (DROVIK_NO_THREADS:
// the web's, whose threads would need cross-origin isolation headers from the
// server) runs every slice on the calling thread, whatever the count set.
#if defined(DROVIK_NO_THREADS)
constexpr bool kSlicesOnThreads = false;
#else
constexpr bool kSlicesOnThreads = true;
#endif

// Items a slice takes at the least: 2048, below which a slice costs more than it saves,
// unless a test has set another size.
uint32_t SmallestSlice();
// Sets it for what follows (at least 1), so that a test cuts small lists into many
// slices; 0 goes back to 2048. Not while slices run.
void SetSmallestSlice(uint32_t items);

// How many slices InSlices cuts `count` items into: one per `smallest` items
// (SmallestSlice() unless given), at most kMaxSlices. More slices than threads, so that
// a thread that starts late or is held up by other work leaves its share to the others.
inline uint32_t SliceCount(uint32_t count, uint32_t smallest) { return std::min(kMaxSlices, count / smallest + 1); }
inline uint32_t SliceCount(uint32_t count) { return SliceCount(count, SmallestSlice()); }

// The most threads that take slices of one job, the calling thread included, so 1
// starts no helper. DROVIK_THREADS sets it (a whole number from 1 to 256; another
// value is ignored with one line on standard error); else one per processor the
// process may use (its affinity mask and CPU quota), at most eight, since more would
// only wait their turn. Every result is the same whatever the count.
uint32_t SliceThreads();

// A thread count as DROVIK_THREADS gives it: a whole number from 1 to 256 in
// decimal digits alone, or 0 for anything else.
uint32_t ParseThreadCount(const char* text);

// Sets the count for what follows, over DROVIK_THREADS; 0 goes back to the setting.
// For tests and tools that compare thread counts; not while slices run.
void SetSliceThreads(uint32_t threads);

// Runs run(context, slice) once for each slice in [0, slices) and returns when all
// are done. The slices go to threads kept for this (starting one costs tens of
// microseconds), at most kMaxSlices of them with the calling thread, which takes its
// share; whatever no thread takes, for want of threads or while they are busy with
// another caller's slices, the calling thread does. Each thread starts on a run of
// slices of its own, the same for the same count, so that passes over one list give
// an item to the thread that had it the pass before.
void RunSlices(uint32_t slices, void (*run)(void* context, uint32_t slice), void* context);

// Calls work(slice) for each slice in [0, slices), on several threads.
template <typename Work>
void ForEachSlice(uint32_t slices, Work work) {
  RunSlices(
      slices, [](void* context, uint32_t slice) noexcept { (*static_cast<Work*>(context))(slice); }, &work);
}

// Calls work(begin, end, slice) for `slices` contiguous slices of [0, count), slice 0 first in
// the range, on several threads. What the slices gather, joined in slice
// order, is what one pass in order would have gathered.
template <typename Work>
void InSlices(uint32_t count, uint32_t slices, Work work) {
  ForEachSlice(slices, [&](uint32_t i) {
    work(static_cast<uint32_t>(uint64_t{count} * i / slices), static_cast<uint32_t>(uint64_t{count} * (i + 1) / slices),
         i);
  });
}

// InSlices with SliceCount(count) slices.
template <typename Work>
void InSlices(uint32_t count, Work work) {
  InSlices(count, SliceCount(count), work);
}

// InSlices for work that must allocate: a slice whose allocation fails stops there, the
// slices not yet begun are skipped, and once all are done the calling thread throws
// std::bad_alloc, as one thread doing the whole work would have.
template <typename Work>
void InSlicesThatAllocate(uint32_t count, Work work) {
  std::atomic<bool> outOfMemory{false};
  InSlices(count, [&](uint32_t begin, uint32_t end, uint32_t slice) {
    if (outOfMemory.load(std::memory_order_relaxed)) return;
    try {
      work(begin, end, slice);
    } catch (const std::bad_alloc&) {
      outOfMemory.store(true, std::memory_order_relaxed);
    }
  });
  if (outOfMemory.load(std::memory_order_relaxed)) throw std::bad_alloc();
}
