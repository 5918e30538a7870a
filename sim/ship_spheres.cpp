#include "sim/ship_spheres.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/contract.h"

namespace {

// Ships tested at once without a branch; a block that holds a hit is then searched one by one.
constexpr size_t kBlock = 16;

// A box a little wider than the sphere, so that every point the single-precision pre-test
// passes lies inside it whatever the rounding (the relative part covers the squares and
// the sum, the absolute part squares that underflow to zero).
constexpr float kReachScale = 1.0f + 1e-5f;
constexpr float kReachFloor = 1e-18f;
constexpr float kNeverHolds = -1.0f;  // reach of a sphere that no point can be strictly inside

// Cells four median reaches wide: a typical sphere touches one or two per axis.
constexpr float kCellPerReach = 4.0f;
// A sphere touching more cells than this along an axis is searched apart from the grid.
constexpr float kMostCellsPerAxis = 4.0f;
// Cell coordinates stay well inside 32 bits; beyond, a sphere is searched apart.
constexpr float kLargestCell = 1073741824.0f;

bool IsFinite(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// The cell coordinate along one axis; monotone in v, so a box's cells hold its points'.
float CellOf(float v, float origin, float inverseCellSize) { return std::floor((v - origin) * inverseCellSize); }

uint32_t BucketOf(uint32_t cx, uint32_t cy, uint32_t cz, uint32_t bits) {
  const uint32_t h = (cx * 0x8DA6B343u) ^ (cy * 0xD8163841u) ^ (cz * 0xCB1AB31Fu);
  return bits == 0 ? 0 : (h * 0x9E3779B1u) >> (32 - bits);
}

// One walk of the list, which at large fleets costs more than all the rest: the arrays
// grow only when the fleet is larger than at any earlier pass.
void CopyShips(ShipSpheres* s) {
  size_t i = 0;
  for (Ship* ship = World.ShipList.head; ship; ship = ship->next, ++i) {
    if (i == s->ships.size()) {
      const size_t grown = 2 * i + 64;
      s->x.resize(grown);
      s->y.resize(grown);
      s->z.resize(grown);
      s->radiusSquared.resize(grown);
      s->ships.resize(grown);
      s->reach.resize(grown);
    }
    s->x[i] = ship->position.x;
    s->y[i] = ship->position.y;
    s->z[i] = ship->position.z;
    s->radiusSquared[i] = ship->radius * ship->radius;
    s->ships[i] = ship;
  }
  const size_t n = i;
  s->count = n;
  s->live = n;
  s->removedBefore.assign(n + 1, 0u);
}

// Each sphere's reach, the half side of its box; infinite when no box can hold it.
// Returns the cell size: kCellPerReach times the median finite reach, or 0 when none.
float MeasureReaches(ShipSpheres* s) {
  s->sortedReach.clear();
  for (size_t i = 0; i < s->count; ++i) {
    const float r2 = s->radiusSquared[i];
    if (!(r2 > 0.0f) || !IsFinite(s->x[i], s->y[i], s->z[i])) {
      s->reach[i] = kNeverHolds;
      continue;
    }
    const float reach = std::sqrt(r2) * kReachScale + kReachFloor;
    s->reach[i] = reach;
    if (std::isfinite(reach)) s->sortedReach.push_back(reach);
  }
  if (s->sortedReach.empty()) return 0.0f;
  const auto middle = s->sortedReach.begin() + static_cast<std::ptrdiff_t>(s->sortedReach.size() / 2);
  std::nth_element(s->sortedReach.begin(), middle, s->sortedReach.end());
  const float size = *middle * kCellPerReach;
  return std::isfinite(size) ? size : 0.0f;
}

void PlaceOrigin(ShipSpheres* s) {
  float ox = std::numeric_limits<float>::infinity(), oy = ox, oz = ox;
  for (size_t i = 0; i < s->count; ++i) {
    const float reach = s->reach[i];
    if (!(reach >= 0.0f) || !std::isfinite(reach)) continue;
    ox = std::min(ox, s->x[i] - reach);
    oy = std::min(oy, s->y[i] - reach);
    oz = std::min(oz, s->z[i] - reach);
  }
  s->originX = ox;
  s->originY = oy;
  s->originZ = oz;
}

// Lists the (bucket, sphere) pairs in index order, each bucket once per sphere, and the
// spheres searched apart.
void ListPairs(ShipSpheres* s, uint32_t bits) {
  s->pendingBucket.clear();
  s->pendingIndex.clear();
  s->large.clear();
  const float inv = s->inverseCellSize;
  for (size_t i = 0; i < s->count; ++i) {
    const float reach = s->reach[i];
    if (!(reach >= 0.0f)) continue;
    const auto index = static_cast<uint32_t>(i);
    const float x0 = CellOf(s->x[i] - reach, s->originX, inv), x1 = CellOf(s->x[i] + reach, s->originX, inv);
    const float y0 = CellOf(s->y[i] - reach, s->originY, inv), y1 = CellOf(s->y[i] + reach, s->originY, inv);
    const float z0 = CellOf(s->z[i] - reach, s->originZ, inv), z1 = CellOf(s->z[i] + reach, s->originZ, inv);
    const bool fits = std::isfinite(reach) && x1 <= kLargestCell && y1 <= kLargestCell && z1 <= kLargestCell &&
                      x1 - x0 < kMostCellsPerAxis && y1 - y0 < kMostCellsPerAxis && z1 - z0 < kMostCellsPerAxis;
    if (!fits) {
      s->large.push_back(index);
      continue;
    }
    const size_t first = s->pendingBucket.size();
    for (auto cz = static_cast<uint32_t>(z0); cz <= static_cast<uint32_t>(z1); ++cz)
      for (auto cy = static_cast<uint32_t>(y0); cy <= static_cast<uint32_t>(y1); ++cy)
        for (auto cx = static_cast<uint32_t>(x0); cx <= static_cast<uint32_t>(x1); ++cx) {
          const uint32_t bucket = BucketOf(cx, cy, cz, bits);
          // Two cells of one sphere may share a bucket; the sphere is listed there once.
          if (std::find(s->pendingBucket.begin() + static_cast<std::ptrdiff_t>(first), s->pendingBucket.end(),
                        bucket) != s->pendingBucket.end())
            continue;
          s->pendingBucket.push_back(bucket);
          s->pendingIndex.push_back(index);
        }
  }
}

// A counting sort of the pairs by bucket that keeps each bucket's indices increasing.
// Counts go two places up, so that after the running sum entry b + 1 is bucket b's
// start, which the filling moves on to its end: entry b is then bucket b's start.
void FillBuckets(ShipSpheres* s, uint32_t bits) {
  const size_t buckets = size_t{1} << bits;
  s->bucketStart.assign(buckets + 2, 0u);
  for (const uint32_t bucket : s->pendingBucket) ++s->bucketStart[bucket + 2];
  for (size_t b = 2; b < buckets + 2; ++b) s->bucketStart[b] += s->bucketStart[b - 1];
  // Room to spare, as push_back leaves it: the pairs vary a little from pass to pass.
  if (s->cellIndices.capacity() < s->pendingIndex.size()) s->cellIndices.reserve(2 * s->pendingIndex.size());
  s->cellIndices.resize(s->pendingIndex.size());
  for (size_t k = 0; k < s->pendingIndex.size(); ++k)
    s->cellIndices[s->bucketStart[s->pendingBucket[k] + 1]++] = s->pendingIndex[k];
}

void BuildGrid(ShipSpheres* s) {
  const float cellSize = MeasureReaches(s);
  s->inverseCellSize = cellSize > 0.0f ? 1.0f / cellSize : 0.0f;
  PlaceOrigin(s);
  // As many buckets as spheres, a power of two, before the pairs are counted; the first
  // listing only needs the bucket of every cell, so it is made with the final size.
  uint32_t bits = 0;
  while ((size_t{1} << bits) < s->count) ++bits;
  s->bucketBits = bits;
  if (s->inverseCellSize == 0.0f) {
    // No sphere with a finite box: every one that can hold a point is searched apart.
    s->pendingBucket.clear();
    s->pendingIndex.clear();
    s->large.clear();
    for (size_t i = 0; i < s->count; ++i)
      if (s->reach[i] >= 0.0f) s->large.push_back(static_cast<uint32_t>(i));
  } else {
    ListPairs(s, bits);
  }
  FillBuckets(s, bits);
}

size_t ScanFrom(const ShipSpheres& s, size_t from, const Vec3& end) {
  const float* x = s.x.data();
  const float* y = s.y.data();
  const float* z = s.z.data();
  const float* r2 = s.radiusSquared.data();
  const size_t n = s.count;
  const float ex = end.x, ey = end.y, ez = end.z;
  size_t i = from;
  for (; i + kBlock <= n; i += kBlock) {
    int any = 0;
    for (size_t k = 0; k < kBlock; ++k) {
      const float dx = ex - x[i + k], dy = ey - y[i + k], dz = ez - z[i + k];
      any |= dx * dx + dy * dy + dz * dz < r2[i + k];  // EndInsideSphere, in a form that vectorises
    }
    if (any) break;
  }
  for (; i < n; ++i)
    if (EndInsideSphere(end, x[i], y[i], z[i], r2[i])) return i;
  return n;
}

// The first of the increasing indices in [first, last) from `from` on and below `below`
// whose sphere holds end; or below.
size_t FirstHolding(const ShipSpheres& s, const uint32_t* first, const uint32_t* last, size_t from, size_t below,
                    const Vec3& end) {
  for (const uint32_t* at = std::lower_bound(first, last, from); at != last && *at < below; ++at)
    if (EndInsideSphere(end, s.x[*at], s.y[*at], s.z[*at], s.radiusSquared[*at])) return *at;
  return below;
}

size_t SearchGrid(const ShipSpheres& s, size_t from, const Vec3& end) {
  size_t found = s.count;
  const float cx = CellOf(end.x, s.originX, s.inverseCellSize);
  const float cy = CellOf(end.y, s.originY, s.inverseCellSize);
  const float cz = CellOf(end.z, s.originZ, s.inverseCellSize);
  // A point outside every gridded sphere's cells (or not a number) is in none of them.
  if (cx >= 0.0f && cx <= kLargestCell && cy >= 0.0f && cy <= kLargestCell && cz >= 0.0f && cz <= kLargestCell) {
    const uint32_t bucket =
        BucketOf(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), static_cast<uint32_t>(cz), s.bucketBits);
    const uint32_t* cells = s.cellIndices.data();
    found = FirstHolding(s, cells + s.bucketStart[bucket], cells + s.bucketStart[bucket + 1], from, found, end);
  }
  if (!s.large.empty()) found = FirstHolding(s, s.large.data(), s.large.data() + s.large.size(), from, found, end);
  return found;
}

}  // namespace

void GatherShipSpheres(ShipSpheres* spheres, size_t gridFrom) {
  CopyShips(spheres);
  spheres->gridded = spheres->count >= gridFrom;
  if (spheres->gridded) BuildGrid(spheres);
}

size_t FindSphereHit(const ShipSpheres& spheres, size_t from, const Vec3& end) {
  DROVIK_ASSERT(from <= spheres.count && spheres.count <= spheres.ships.size(),
                "the sphere index is past the gathered ships");
  if (from == spheres.count) return spheres.count;
  return spheres.gridded ? SearchGrid(spheres, from, end) : ScanFrom(spheres, from, end);
}

void RemoveShipSphere(ShipSpheres* spheres, size_t i) {
  DROVIK_ASSERT(i < spheres->count, "the sphere index is past the gathered ships");
  DROVIK_ASSERT(spheres->ships[i] != nullptr, "the sphere was removed already");
  // No point is strictly inside a sphere of radius 0, so no search finds it again.
  spheres->radiusSquared[i] = 0.0f;
  spheres->ships[i] = nullptr;
  --spheres->live;
  for (size_t k = i + 1; k <= spheres->count; k += k & (~k + 1)) ++spheres->removedBefore[k];
}

size_t ListPosition(const ShipSpheres& spheres, size_t i) {
  size_t removed = 0;
  for (size_t k = i; k > 0; k -= k & (~k + 1)) removed += spheres.removedBefore[k];
  return i - removed;
}
