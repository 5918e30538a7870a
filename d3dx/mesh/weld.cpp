#include "d3dx/mesh/weld.h"

#include <algorithm>
#include <cstring>

#include "d3dx/slices.h"
#include "d3dx/unset_array.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// The bits of a position, with -0 folded into +0 so that equal positions match.
struct PositionBits {
  uint32_t x, y, z;
  bool operator==(const PositionBits&) const = default;
};

PositionBits BitsAt(const BYTE* at) {
  float c[3];
  std::memcpy(c, at, sizeof c);
  for (float& v : c) v += 0.0f;
  PositionBits bits;
  std::memcpy(&bits, c, sizeof bits);
  return bits;
}

uint32_t HashOf(const PositionBits& p) {
  uint64_t h = (uint64_t{p.x} * 0x9E3779B97F4A7C15ull) ^ (uint64_t{p.y} * 0xC2B2AE3D27D4EB4Full) ^
               (uint64_t{p.z} * 0x165667B19E3779F9ull);
  return static_cast<uint32_t>(h ^ (h >> 29));
}

}  // namespace

// The table is cut into regions by hash, and each slice fills one region, taking its
// vertices in order, so the first vertex at a position is the lowest whatever the
// slices. Nothing is shared between the slices.
std::unique_ptr<uint32_t[]> WeldPositions(const BYTE* vertices, const FvfLayout& layout, uint32_t vertexCount,
                                          bool threaded) {
  // Few regions, since each slice looks at every vertex to find its own.
  const uint32_t slices = threaded ? SliceCount(vertexCount) : 1;
  const uint32_t regions = std::min(slices, 8u);
  size_t regionSlots = 16;
  while (regionSlots * regions < size_t{vertexCount} * 2) regionSlots *= 2;
  const size_t mask = regionSlots - 1;
  auto bits = Unset<PositionBits>(vertexCount);
  auto hashes = Unset<uint32_t>(vertexCount);
  auto region = Unset<uint8_t>(vertexCount);
  InSlices(vertexCount, slices, [&](uint32_t begin, uint32_t end, uint32_t) {
    for (uint32_t v = begin; v < end; ++v) {
      bits[v] = BitsAt(vertices + size_t{v} * layout.stride + layout.position);
      hashes[v] = HashOf(bits[v]);
      region[v] = static_cast<uint8_t>((uint64_t{hashes[v]} * regions) >> 32);
    }
  });
  auto table = Unset<uint32_t>(regionSlots * regions);
  auto first = Unset<uint32_t>(vertexCount);
  ForEachSlice(regions, [&](uint32_t r) {
    uint32_t* slots = table.get() + regionSlots * r;
    std::fill_n(slots, regionSlots, kNone);
    for (uint32_t v = 0; v < vertexCount; ++v) {
      if (region[v] != r) continue;
      size_t at = hashes[v] & mask;
      while (slots[at] != kNone && !(bits[slots[at]] == bits[v])) at = (at + 1) & mask;
      if (slots[at] == kNone) slots[at] = v;
      first[v] = slots[at];
    }
  });
  return first;
}
