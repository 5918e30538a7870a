#include "sim/list_order.h"

#include <algorithm>
#include <array>
#include <utility>

#include "d3dx/slices.h"
#include "platform/contract.h"

namespace {

// Each ship fires a volley of two at most every 0.3 s, and a bolt flies for a second:
// room for four volleys a ship is made once, rather than growing in the thick of a battle.
constexpr size_t kBoltsPerShip = 8;

constexpr uint32_t kFrameSlice = 512;

// The number given to the latest kept order. Never reset (see world/game_state.h).
uint64_t lastRevision = 0;

template <typename T, typename Head>
void Keep(Head& list, KeptOrder<T>& kept) {
  if (kept.revision != 0 && kept.revision == list.revision) {
    // Nothing left the list since: what is new is at its tail.
    T* first = nullptr;
    for (uint64_t added = list.appends - kept.appends; added > 0; --added) {
      first = first ? first->prev : list.tail;
      DROVIK_ASSERT(first != nullptr, "the list has fewer elements than it took in");
    }
    for (T* t = first; t; t = t->next) kept.items.push_back(t);
  } else {
    kept.items.clear();
    for (T* t = list.head; t; t = t->next) kept.items.push_back(t);
    list.revision = ++lastRevision;
    kept.revision = list.revision;
  }
  kept.appends = list.appends;
}

// The entries left, in order: where they lie when the order is one slice, else in
// slices into the spare array, each slice at the place the counts before it give.
template <typename T>
uint32_t Compact(KeptOrder<T>& kept) {
  const auto n = static_cast<uint32_t>(kept.items.size());
  const uint32_t slices = FrameSlices(n);
  if (slices == 1) {
    T** out = kept.items.data();
    for (T* t : kept.items)
      if (t) *out++ = t;
    return static_cast<uint32_t>(out - kept.items.data());
  }
  if (kept.spare.size() < n) kept.spare.resize(n);
  std::array<uint32_t, kMaxSlices> at{};
  InSlices(n, slices, [&](uint32_t begin, uint32_t end, uint32_t slice) {
    at[slice] = static_cast<uint32_t>(
        std::count_if(kept.items.begin() + begin, kept.items.begin() + end, [](const T* t) { return t != nullptr; }));
  });
  uint32_t left = 0;
  for (uint32_t& a : at) left += std::exchange(a, left);
  InSlices(n, slices, [&](uint32_t begin, uint32_t end, uint32_t slice) {
    T** out = kept.spare.data() + at[slice];
    for (uint32_t i = begin; i < end; ++i)
      if (kept.items[i]) *out++ = kept.items[i];
  });
  std::swap(kept.items, kept.spare);
  return left;
}

template <typename T, typename Head>
void DropFreed(Head& list, KeptOrder<T>& kept) {
  const uint32_t left = Compact(kept);
  kept.items.resize(left);
  DROVIK_ASSERT(left == 0 ? list.head == nullptr : kept.items.front() == list.head && kept.items.back() == list.tail,
                "the kept order lost track of its list");
  list.revision = ++lastRevision;
  kept.revision = list.revision;
  kept.appends = list.appends;
}

}  // namespace

uint32_t FrameSlices(uint32_t count) { return SliceCount(count, std::min(kFrameSlice, SmallestSlice())); }

const std::vector<Ship*>& KeepShipOrder() {
  Keep(World.ShipList, Objects.ShipOrder);
  KeptOrder<Ship>& kept = Objects.ShipOrder;
  if (Objects.PilotOutcomes.size() < kept.items.size()) Objects.PilotOutcomes.resize(kept.items.size());
  if (kept.spare.size() < kept.items.size()) kept.spare.resize(kept.items.size());
  return kept.items;
}

const std::vector<Bolt*>& KeepBoltOrder() {
  KeptOrder<Bolt>& kept = Objects.BoltOrder;
  Keep(World.BoltList, kept);
  const size_t room = std::max(kept.items.size(), kBoltsPerShip * Objects.ShipOrder.items.size());
  if (kept.items.capacity() < room) kept.items.reserve(room);
  if (Objects.BoltOutcomes.size() < kept.items.capacity()) Objects.BoltOutcomes.resize(kept.items.capacity());
  if (kept.spare.size() < kept.items.capacity()) kept.spare.resize(kept.items.capacity());
  return kept.items;
}

void DropFreedShips() { DropFreed(World.ShipList, Objects.ShipOrder); }

void DropFreedBolts() { DropFreed(World.BoltList, Objects.BoltOrder); }
