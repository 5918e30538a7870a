#include <algorithm>
#include <array>
#include <vector>

#include "d3dx/slices.h"
#include "platform/contract.h"
#include "render/visibility.h"
#include "sim/bolt_flight.h"
#include "sim/list_order.h"
#include "sim/simulation_step.h"
#include "world/game_state.h"

// The bolt pass in two parts. The first works out, in slices on several threads, what
// each bolt does on its own: its view test, its expiry, and the spheres its end point
// lies in, with the mesh tests, up to the first ship it hits. The ships stand still
// during the pass and nothing there depends on another bolt. The second part goes over
// what was found in list order on the calling thread and makes the changes that do:
// hulls, destroyed ships, freed bolts and the counts. A ship destroyed by an earlier
// bolt is no longer met, so the search of a bolt that would have hit it goes on from
// there in order, as the plain walk would.

namespace {

constexpr int32_t kPlayerShipId = 1;  // the first ship ever made
// How many bolts ahead the flight fetches a bolt, its bucket's bounds and its entries.
constexpr uint32_t kBoltAhead = 32;
constexpr uint32_t kBoundsAhead = 16;
constexpr uint32_t kEntriesAhead = 8;
constexpr uint32_t kBucketsNoted = 32;  // more than kBoundsAhead: a bucket is noted before the one used is read

struct SliceOutcomes {
  std::array<uint32_t, kMaxSlices> first{};    // where the slice's outcomes start
  std::array<uint32_t, kMaxSlices> count{};    // how many it left
  std::array<uint32_t, kMaxSlices> visible{};  // bolts it found in view
};

// Bolts [first, last) of the kept order. A bolt that expires or lies in a sphere is left
// as it is, with an outcome; every other one is moved and aged here, as FlyBolt would.
void FlyInSlices(uint32_t first, uint32_t last, float dt, const ViewPoint* eye, SliceOutcomes* out) {
  Bolt* const* bolts = Objects.BoltOrder.items.data();
  const ShipSpheres& spheres = Objects.BoltPassSpheres;
  BoltOutcome* outcomes = Objects.BoltOutcomes.data();
  InSlices(last - first, FrameSlices(last - first), [&](uint32_t begin, uint32_t end, uint32_t slice) {
    begin += first;
    end += first;
    uint32_t made = 0, visible = 0;
    // Each bolt is an allocation of its own, and its search reads a bucket anywhere in
    // the grid, which other threads have just written: the bolt is fetched a few steps
    // ahead, its bucket found and its bounds fetched nearer, its entries nearer still.
    // Without a grid (a small fleet) a search scans the spheres and needs no bucket.
    std::array<uint32_t, kBucketsNoted> buckets;
    buckets.fill(kNoBucket);
    const auto destination = [dt](const Bolt& bolt) { return AlongAxis(bolt, 2, dt * bolt.speed); };
    const bool gridded = spheres.gridded;
    for (uint32_t i = begin; gridded && i < std::min(end, begin + kBoundsAhead); ++i)
      buckets[i % kBucketsNoted] = FetchBucketBounds(spheres, destination(*bolts[i]));
    for (uint32_t i = begin; i < end; ++i) {
      if (i + kBoltAhead < end) {
        const Bolt* later = bolts[i + kBoltAhead];
        __builtin_prefetch(later);
        __builtin_prefetch(&later->position);
        __builtin_prefetch(&later->age);
      }
      if (gridded && i + kBoundsAhead < end)
        buckets[(i + kBoundsAhead) % kBucketsNoted] = FetchBucketBounds(spheres, destination(*bolts[i + kBoundsAhead]));
      if (gridded && i + kEntriesAhead < end) FetchBucketEntries(spheres, buckets[(i + kEntriesAhead) % kBucketsNoted]);
      Bolt* bolt = bolts[i];
      if (eye) {
        const bool seen = InView(*bolt, *eye);
        bolt->visible = seen ? 1 : 0;
        visible += seen;
      }
      if (BoltExpires(*bolt, dt)) {
        outcomes[begin + made++] = {i, BoltFate::Expires};
        continue;
      }
      const Vec3 from = bolt->position;
      const Vec3 to = destination(*bolt);
      const uint32_t bucket = buckets[i % kBucketsNoted];
      BoltOutcome o{i, BoltFate::MeetsShips};
      for (size_t k = FindSphereHitIn(spheres, bucket, 0, to); k != spheres.count;
           k = FindSphereHitIn(spheres, bucket, k + 1, to)) {
        if (o.met == kShipsMetPerBolt) {
          o.fate = BoltFate::InOrder;
          break;
        }
        o.ship[o.met++] = static_cast<uint32_t>(k);
        if (SegmentMeetsMesh(from, to, spheres.ships[k])) {
          o.lastHit = true;
          break;
        }
      }
      if (o.met > 0) {
        outcomes[begin + made++] = o;
        continue;
      }
      MoveTo(bolt, to);
      bolt->age += dt;
    }
    out->first[slice] = begin;
    out->count[slice] = made;
    out->visible[slice] = visible;
  });
}

// The outcomes of [first, last) in list order. Returns the bolts freed.
uint32_t ApplyInOrder(uint32_t first, uint32_t last, float dt, const SliceOutcomes& out) {
  std::vector<Bolt*>& bolts = Objects.BoltOrder.items;
  ShipSpheres* spheres = &Objects.BoltPassSpheres;
  const BoltOutcome* outcomes = Objects.BoltOutcomes.data();
  uint64_t sphereTests = 0, objectTests = 0, hits = 0;
  uint32_t freed = 0;
  uint32_t uncounted = first;  // the first bolt whose pre-tests are not counted yet
  for (uint32_t s = 0; s < kMaxSlices; ++s)
    for (const BoltOutcome* o = outcomes + out.first[s]; o != outcomes + out.first[s] + out.count[s]; ++o) {
      // The bolts before it lie in no sphere: the walk pre-tests each against every ship.
      sphereTests += uint64_t{o->bolt - uncounted} * spheres->live;
      uncounted = o->bolt + 1;
      Bolt* bolt = bolts[o->bolt];
      Vec3 start, end;
      if (!FlyBolt(bolt, dt, &start, &end)) {
        DROVIK_ASSERT(o->fate == BoltFate::Expires, "a bolt expired that was to fly on");
        bolts[o->bolt] = nullptr;
        ++freed;
        continue;
      }
      size_t hit = spheres->count;
      if (o->fate == BoltFate::MeetsShips) {
        for (int m = 0; m < o->met; ++m) {
          if (!spheres->ships[o->ship[m]]) continue;  // destroyed by an earlier bolt
          ++objectTests;
          if (m + 1 == o->met && o->lastHit) {
            ++hits;
            hit = o->ship[m];
          }
        }
        if (hit == spheres->count) {
          if (o->lastHit)
            hit = FirstShipMet(start, end, spheres, size_t{o->ship[o->met - 1]} + 1);  // its ship is gone
          else
            sphereTests += spheres->live;  // no sphere beyond those met
        }
      } else {
        hit = FirstShipMet(start, end, spheres, 0);
      }
      if (hit == spheres->count) continue;
      bolts[o->bolt] = nullptr;
      ++freed;
      // Should the player's ship ever be destroyed, nothing may use it afterwards.
      if (StrikeAmong(bolt, spheres, hit) == kPlayerShipId) World.PlayerShip = nullptr;
    }
  sphereTests += uint64_t{last - uncounted} * spheres->live;
  AddCount(&Frame.FrameStats.LineSphereTests, sphereTests);
  AddCount(&Frame.FrameStats.LineObjectTests, objectTests);
  AddCount(&Frame.FrameStats.LineObjectHits, hits);
  return freed;
}

}  // namespace

void BoltPass(float dt) {
  KeepShipOrder();
  const auto n = static_cast<uint32_t>(KeepBoltOrder().size());
  if (n == 0) return;
  ShipSpheres* spheres = &Objects.BoltPassSpheres;
  GatherShipSpheres(spheres);

  // A player's ship with a mesh could be destroyed, and the bolts after that one are
  // then tested for view without it: they go one at a time.
  const bool oneByOne = World.PlayerShip && World.PlayerShip->mesh;
  uint64_t visible = 0;
  uint32_t freed = 0;
  for (uint32_t first = 0; first < n;) {
    const uint32_t last = oneByOne ? first + 1 : n;
    ViewPoint eye;
    if (World.PlayerShip) eye = ViewFrom(*World.PlayerShip);
    SliceOutcomes out;
    FlyInSlices(first, last, dt, World.PlayerShip ? &eye : nullptr, &out);
    freed += ApplyInOrder(first, last, dt, out);
    for (const uint32_t v : out.visible) visible += v;
    first = last;
  }
  AddCount(&Frame.FrameStats.visibleObjects, visible);
  AddCount(&Frame.FrameStats.boltsUpdated, n);

  if (spheres->live < spheres->count) {
    std::vector<Ship*>& ships = Objects.ShipOrder.items;
    const auto n = static_cast<uint32_t>(spheres->count);
    InSlices(n, FrameSlices(n), [&](uint32_t begin, uint32_t end, uint32_t) {
      for (uint32_t i = begin; i < end; ++i)
        if (!spheres->ships[i]) ships[i] = nullptr;
    });
    DropFreedShips();
  }
  if (freed > 0) DropFreedBolts();
}
