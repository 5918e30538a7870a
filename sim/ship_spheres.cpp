#include "sim/ship_spheres.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "d3dx/slices.h"
#include "platform/contract.h"
#include "sim/list_order.h"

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
constexpr uint32_t kFetchAhead = 8;        // ships, each an allocation of its own
constexpr int kMostBucketsPerSphere = 64;  // kMostCellsPerAxis cubed
// Buckets of one sphere kept between counting the pairs and writing them: a sphere up
// to twice the median's reach touches at most two cells a side. One with more is
// looked at again.
constexpr int kBucketsKept = 8;
constexpr int8_t kBucketsNotKept = kBucketsKept + 1;
// Reaches looked at for the median that sets the cell size.
constexpr uint32_t kReachSample = 1024;

bool IsFinite(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// The cell coordinate along one axis; monotone in v, so a box's cells hold its points'.
float CellOf(float v, float origin, float inverseCellSize) { return std::floor((v - origin) * inverseCellSize); }

uint32_t BucketOf(uint32_t cx, uint32_t cy, uint32_t cz, uint32_t bits) {
  const uint32_t h = (cx * 0x8DA6B343u) ^ (cy * 0xD8163841u) ^ (cz * 0xCB1AB31Fu);
  return bits == 0 ? 0 : (h * 0x9E3779B1u) >> (32 - bits);
}

// The arrays grow only when the fleet is larger than at any earlier pass.
void CopyShips(ShipSpheres* s) {
  const std::vector<Ship*>& order = KeepShipOrder();
  const auto n = static_cast<uint32_t>(order.size());
  if (s->ships.size() < n) {
    s->x.resize(n);
    s->y.resize(n);
    s->z.resize(n);
    s->radiusSquared.resize(n);
    s->ships.resize(n);
    s->reach.resize(n);
  }
  InSlices(n, FrameSlices(n), [&](uint32_t begin, uint32_t end, uint32_t) {
    for (uint32_t i = begin; i < end; ++i) {
      if (i + kFetchAhead < end) __builtin_prefetch(&order[i + kFetchAhead]->position);
      Ship* ship = order[i];
      s->x[i] = ship->position.x;
      s->y[i] = ship->position.y;
      s->z[i] = ship->position.z;
      s->radiusSquared[i] = ship->radius * ship->radius;
      s->ships[i] = ship;
    }
  });
  s->count = n;
  s->live = n;
  s->removedBefore.assign(n + 1, 0u);
}

// Each sphere's reach, the half side of its box (infinite when no box can hold it), and
// the grid's origin below every finite box. Returns the cell size: kCellPerReach times
// the median of a sample of the finite reaches, or 0 when there is none. The cells
// only speed the search up: any size finds the same spheres.
float MeasureReaches(ShipSpheres* s) {
  const auto n = static_cast<uint32_t>(s->count);
  constexpr float kNone = std::numeric_limits<float>::infinity();
  struct Lowest {
    float x = kNone, y = kNone, z = kNone;
  };
  std::array<Lowest, kMaxSlices> lowest{};
  InSlices(n, FrameSlices(n), [&](uint32_t begin, uint32_t end, uint32_t slice) {
    Lowest low;
    for (uint32_t i = begin; i < end; ++i) {
      const float r2 = s->radiusSquared[i];
      if (!(r2 > 0.0f) || !IsFinite(s->x[i], s->y[i], s->z[i])) {
        s->reach[i] = kNeverHolds;
        continue;
      }
      const float reach = std::sqrt(r2) * kReachScale + kReachFloor;
      s->reach[i] = reach;
      if (!std::isfinite(reach)) continue;
      low.x = std::min(low.x, s->x[i] - reach);
      low.y = std::min(low.y, s->y[i] - reach);
      low.z = std::min(low.z, s->z[i] - reach);
    }
    lowest[slice] = low;
  });
  Lowest low;
  for (const Lowest& l : lowest) {
    low.x = std::min(low.x, l.x);
    low.y = std::min(low.y, l.y);
    low.z = std::min(low.z, l.z);
  }
  s->originX = low.x;
  s->originY = low.y;
  s->originZ = low.z;

  s->sortedReach.clear();
  const uint32_t step = std::max(1u, n / kReachSample);
  for (uint32_t i = 0; i < n; i += step)
    if (s->reach[i] >= 0.0f && std::isfinite(s->reach[i])) s->sortedReach.push_back(s->reach[i]);
  if (s->sortedReach.empty()) return 0.0f;
  const auto middle = s->sortedReach.begin() + static_cast<std::ptrdiff_t>(s->sortedReach.size() / 2);
  std::nth_element(s->sortedReach.begin(), middle, s->sortedReach.end());
  const float size = *middle * kCellPerReach;
  return std::isfinite(size) ? size : 0.0f;
}

// The buckets of the cells that sphere i's box touches, each once, into out; or -1 when
// the sphere is searched apart from the grid (0 for one that holds no point).
int SphereBuckets(const ShipSpheres& s, uint32_t i, uint32_t* out) {
  const float reach = s.reach[i];
  if (!(reach >= 0.0f)) return 0;
  const float inv = s.inverseCellSize;
  const float x0 = CellOf(s.x[i] - reach, s.originX, inv), x1 = CellOf(s.x[i] + reach, s.originX, inv);
  const float y0 = CellOf(s.y[i] - reach, s.originY, inv), y1 = CellOf(s.y[i] + reach, s.originY, inv);
  const float z0 = CellOf(s.z[i] - reach, s.originZ, inv), z1 = CellOf(s.z[i] + reach, s.originZ, inv);
  const bool fits = std::isfinite(reach) && x1 <= kLargestCell && y1 <= kLargestCell && z1 <= kLargestCell &&
                    x1 - x0 < kMostCellsPerAxis && y1 - y0 < kMostCellsPerAxis && z1 - z0 < kMostCellsPerAxis;
  if (!fits) return -1;
  int count = 0;
  for (auto cz = static_cast<uint32_t>(z0); cz <= static_cast<uint32_t>(z1); ++cz)
    for (auto cy = static_cast<uint32_t>(y0); cy <= static_cast<uint32_t>(y1); ++cy)
      for (auto cx = static_cast<uint32_t>(x0); cx <= static_cast<uint32_t>(x1); ++cx) {
        const uint32_t bucket = BucketOf(cx, cy, cz, s.bucketBits);
        // Two cells of one sphere may share a bucket; the sphere is listed there once.
        if (std::find(out, out + count, bucket) == out + count) out[count++] = bucket;
      }
  return count;
}

// The buckets are cut into as many ranges as the spheres are into slices; range r
// holds the buckets b with b * ranges / buckets == r.
uint32_t RangeOf(uint32_t bucket, uint32_t ranges, uint32_t bits) {
  return static_cast<uint32_t>((uint64_t{bucket} * ranges) >> bits);
}
uint32_t FirstBucketOf(uint32_t range, uint32_t ranges, uint32_t bits) {
  return static_cast<uint32_t>(((uint64_t{range} << bits) + ranges - 1) / ranges);
}

// Every (bucket, sphere) pair, the buckets in increasing order and each bucket's spheres
// in increasing index order, and the spheres searched apart, also in index order. The
// slices first count their pairs per range of buckets, then write them where the
// counts put them (the pairs of a range together, slice after slice, so in index order),
// and each range is then sorted into its buckets by counting: no slice or range writes
// where another does, and the grid is the one a pass over the spheres in order makes.
void FillGrid(ShipSpheres* s) {
  const auto n = static_cast<uint32_t>(s->count);
  const uint32_t bits = s->bucketBits;
  const uint32_t ranges = FrameSlices(n);
  using PerRange = std::array<uint32_t, kMaxSlices>;
  std::array<PerRange, kMaxSlices> pairsAt{};  // per slice, per range: its count, then where it writes
  std::array<uint32_t, kMaxSlices> largeAt{};
  // The counting keeps the buckets of a sphere that has few, for the writing to read.
  if (s->bucketsFound.size() < n) {
    s->bucketsFound.resize(n);
    s->bucketsOf.resize(size_t{n} * kBucketsKept);
  }
  InSlices(n, FrameSlices(n), [&](uint32_t begin, uint32_t end, uint32_t slice) {
    uint32_t buckets[kMostBucketsPerSphere];
    PerRange& pairs = pairsAt[slice];
    for (uint32_t i = begin; i < end; ++i) {
      const int count = SphereBuckets(*s, i, buckets);
      if (count < 0) ++largeAt[slice];
      for (int k = 0; k < count; ++k) ++pairs[RangeOf(buckets[k], ranges, bits)];
      if (count <= kBucketsKept) {
        s->bucketsFound[i] = static_cast<int8_t>(count);
        std::copy(buckets, buckets + std::max(count, 0), s->bucketsOf.data() + size_t{i} * kBucketsKept);
      } else {
        s->bucketsFound[i] = kBucketsNotKept;
      }
    }
  });
  std::array<uint32_t, kMaxSlices + 1> rangeStart{};
  uint32_t pairs = 0;
  for (uint32_t r = 0; r < ranges; ++r) {
    rangeStart[r] = pairs;
    for (PerRange& slice : pairsAt) pairs += std::exchange(slice[r], pairs);
  }
  rangeStart[ranges] = pairs;
  uint32_t large = 0;
  for (uint32_t& at : largeAt) large += std::exchange(at, large);

  s->pendingBucket.resize(pairs);
  s->pendingIndex.resize(pairs);
  s->large.resize(large);
  InSlices(n, FrameSlices(n), [&](uint32_t begin, uint32_t end, uint32_t slice) {
    uint32_t buckets[kMostBucketsPerSphere];
    PerRange& at = pairsAt[slice];
    for (uint32_t i = begin; i < end; ++i) {
      int count = s->bucketsFound[i];
      const uint32_t* found = s->bucketsOf.data() + size_t{i} * kBucketsKept;
      if (count == kBucketsNotKept) {
        count = SphereBuckets(*s, i, buckets);
        found = buckets;
      }
      if (count < 0) s->large[largeAt[slice]++] = i;
      for (int k = 0; k < count; ++k) {
        const uint32_t place = at[RangeOf(found[k], ranges, bits)]++;
        s->pendingBucket[place] = found[k];
        s->pendingIndex[place] = i;
      }
    }
  });

  const uint32_t bucketCount = uint32_t{1} << bits;
  s->bucketStart.resize(size_t{bucketCount} + 1);
  // Room to spare, as push_back leaves it: the pairs vary a little from pass to pass.
  if (s->cells.capacity() < pairs) s->cells.reserve(2 * size_t{pairs});
  s->cells.resize(pairs);
  ForEachSlice(ranges, [&](uint32_t r) {
    const uint32_t first = FirstBucketOf(r, ranges, bits), last = FirstBucketOf(r + 1, ranges, bits);
    uint32_t* start = s->bucketStart.data();
    std::fill(start + first, start + last, 0u);
    for (uint32_t k = rangeStart[r]; k < rangeStart[r + 1]; ++k) ++start[s->pendingBucket[k]];
    uint32_t sum = rangeStart[r];
    for (uint32_t b = first; b < last; ++b) sum += std::exchange(start[b], sum);
    // Each start moves on to its bucket's end, which is the next bucket's start.
    for (uint32_t k = rangeStart[r]; k < rangeStart[r + 1]; ++k) {
      const uint32_t i = s->pendingIndex[k];
      s->cells[start[s->pendingBucket[k]]++] = {s->x[i], s->y[i], s->z[i], s->radiusSquared[i], i};
    }
    for (uint32_t b = last - 1; b > first; --b) start[b] = start[b - 1];
    if (first < last) start[first] = rangeStart[r];
  });
  s->bucketStart[bucketCount] = pairs;
}

void BuildGrid(ShipSpheres* s) {
  const float cellSize = MeasureReaches(s);
  s->inverseCellSize = cellSize > 0.0f ? 1.0f / cellSize : 0.0f;
  // As many buckets as spheres, a power of two.
  uint32_t bits = 0;
  while ((size_t{1} << bits) < s->count) ++bits;
  s->bucketBits = bits;
  if (s->inverseCellSize == 0.0f) {
    // No sphere with a finite box: every one that can hold a point is searched apart.
    s->pendingBucket.clear();
    s->pendingIndex.clear();
    s->cells.clear();
    s->large.clear();
    for (size_t i = 0; i < s->count; ++i)
      if (s->reach[i] >= 0.0f) s->large.push_back(static_cast<uint32_t>(i));
    s->bucketStart.assign((size_t{1} << bits) + 1, 0u);
    return;
  }
  FillGrid(s);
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

// The same over a bucket's entries: the copies first, then whether the sphere is still there.
size_t FirstHoldingIn(const ShipSpheres& s, const ShipSpheres::CellEntry* first, const ShipSpheres::CellEntry* last,
                      size_t from, const Vec3& end) {
  if (from > 0)
    first = std::partition_point(first, last, [from](const ShipSpheres::CellEntry& e) { return e.index < from; });
  for (const ShipSpheres::CellEntry* e = first; e != last; ++e)
    if (EndInsideSphere(end, e->x, e->y, e->z, e->radiusSquared) && s.radiusSquared[e->index] > 0.0f) return e->index;
  return s.count;
}

// The bucket of the cell holding end, or kNoBucket for a point outside every gridded
// sphere's cells (or not a number), which is in none of them.
uint32_t BucketHolding(const ShipSpheres& s, const Vec3& end) {
  const float cx = CellOf(end.x, s.originX, s.inverseCellSize);
  const float cy = CellOf(end.y, s.originY, s.inverseCellSize);
  const float cz = CellOf(end.z, s.originZ, s.inverseCellSize);
  if (!(cx >= 0.0f && cx <= kLargestCell && cy >= 0.0f && cy <= kLargestCell && cz >= 0.0f && cz <= kLargestCell))
    return kNoBucket;
  return BucketOf(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), static_cast<uint32_t>(cz), s.bucketBits);
}

size_t SearchGrid(const ShipSpheres& s, uint32_t bucket, size_t from, const Vec3& end) {
  size_t found = s.count;
  if (bucket != kNoBucket) {
    const ShipSpheres::CellEntry* cells = s.cells.data();
    found = FirstHoldingIn(s, cells + s.bucketStart[bucket], cells + s.bucketStart[bucket + 1], from, end);
  }
  if (!s.large.empty()) found = FirstHolding(s, s.large.data(), s.large.data() + s.large.size(), from, found, end);
  return found;
}

}  // namespace

uint32_t FetchBucketBounds(const ShipSpheres& s, const Vec3& end) {
  const uint32_t bucket = s.gridded ? BucketHolding(s, end) : kNoBucket;
  if (bucket != kNoBucket) __builtin_prefetch(s.bucketStart.data() + bucket);
  return bucket;
}

void FetchBucketEntries(const ShipSpheres& s, uint32_t bucket) {
  if (bucket != kNoBucket) __builtin_prefetch(s.cells.data() + s.bucketStart[bucket]);
}

void GatherShipSpheres(ShipSpheres* spheres, size_t gridFrom) {
  CopyShips(spheres);
  spheres->gridded = spheres->count >= gridFrom;
  if (spheres->gridded) BuildGrid(spheres);
}

size_t FindSphereHit(const ShipSpheres& spheres, size_t from, const Vec3& end) {
  return FindSphereHitIn(spheres, spheres.gridded ? BucketHolding(spheres, end) : kNoBucket, from, end);
}

size_t FindSphereHitIn(const ShipSpheres& spheres, uint32_t bucket, size_t from, const Vec3& end) {
  DROVIK_ASSERT(from <= spheres.count && spheres.count <= spheres.ships.size(),
                "the sphere index is past the gathered ships");
  if (from == spheres.count) return spheres.count;
  return spheres.gridded ? SearchGrid(spheres, bucket, from, end) : ScanFrom(spheres, from, end);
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
