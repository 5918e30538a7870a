// The heap that gives the collapse order its next position.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "d3dx/arena.h"
#include "platform/contract.h"

// A min-heap of positions by (tier, cost) that can move an entry as its key changes.
// Keys live in the heap itself so that sifting touches no other memory.
class PositionHeap {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;  // no slot, or no position

  explicit PositionHeap(arena::memory_resource* memory) : heap(memory), slot(memory) {}
  void Reset(size_t positions) {
    slot.assign(positions, kNone);
    heap.clear();
    heap.reserve(positions);
  }
  bool Empty() const { return heap.empty(); }
  uint32_t Top() const { return heap[0].position; }
  // The least child of the top, or kNone: the next top, unless what changes meanwhile beats it.
  uint32_t Second() const {
    const uint32_t n = static_cast<uint32_t>(heap.size());
    if (n < 2) return kNone;
    uint32_t best = 1;
    for (uint32_t c = 2; c < 5 && c < n; ++c)
      if (heap[c] < heap[best]) best = c;
    return heap[best].position;
  }
  // cost >= 0 (or +infinity); tier is 0 or 1.
  void Update(uint32_t p, uint8_t tier, float cost) {
    DROVIK_ASSERT(tier <= 1 && cost >= 0, "a heap key out of its range");
    uint32_t bits;
    std::memcpy(&bits, &cost, sizeof bits);
    const uint32_t key = uint32_t{tier} << 31 | bits;
    if (slot[p] == kNone) {
      slot[p] = static_cast<uint32_t>(heap.size());
      heap.push_back({key, p});
    } else {
      heap[slot[p]].key = key;
    }
    Down(Up(slot[p]));
  }
  void Remove(uint32_t p) {
    const uint32_t at = slot[p];
    if (at == kNone) return;
    slot[p] = kNone;
    const Entry last = heap.back();
    heap.pop_back();
    if (at == heap.size()) return;
    heap[at] = last;
    slot[last.position] = at;
    Down(Up(at));
  }

 private:
  // The tier above the bits of the cost: a float that is not negative orders as its bits do.
  struct Entry {
    uint32_t key;
    uint32_t position;
    bool operator<(const Entry& o) const { return key < o.key; }
  };
  void Place(uint32_t i, const Entry& e) {
    heap[i] = e;
    slot[e.position] = i;
  }
  uint32_t Up(uint32_t i) {
    const Entry e = heap[i];
    while (i > 0 && e < heap[(i - 1) / 4]) {
      Place(i, heap[(i - 1) / 4]);
      i = (i - 1) / 4;
    }
    Place(i, e);
    return i;
  }
  void Down(uint32_t i) {
    const Entry e = heap[i];
    const uint32_t n = static_cast<uint32_t>(heap.size());
    for (;;) {
      const uint32_t first = 4 * i + 1;
      if (first >= n) break;
      uint32_t best = first;
      if (first + 4 <= n) {
        // The first least child, as the loop below picks it, by arithmetic: which child
        // wins is a coin toss that branches would keep guessing wrong.
        const uint32_t k0 = heap[first].key, k1 = heap[first + 1].key;
        const uint32_t k2 = heap[first + 2].key, k3 = heap[first + 3].key;
        const uint32_t left = first + (k1 < k0), right = first + 2 + (k3 < k2);
        best = left + (right - left) * (std::min(k2, k3) < std::min(k0, k1));
      } else {
        for (uint32_t c = first + 1; c < n; ++c)
          if (heap[c] < heap[best]) best = c;
      }
      if (!(heap[best] < e)) break;
      Place(i, heap[best]);
      i = best;
    }
    Place(i, e);
  }

  arena::vector<Entry> heap;  // four children per node
  arena::vector<uint32_t> slot;
};
