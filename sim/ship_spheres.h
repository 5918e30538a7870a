#pragma once
// Every ship's bounding sphere in ShipList order, gathered at the start of the bolt pass
// into a grid that answers which spheres hold a point. The ships do not move during the
// pass, and one that a bolt destroys is removed, so a search meets the same ships in
// the same order as a walk of the list would, and a ship's index gives its place in the
// list as it stands. The record ShipSpheres, and the bolt pass's own BoltPassSpheres,
// are in world/game_state.h.
#include <cstddef>

#include "world/game_state.h"

// Below this many ships a scan of the packed spheres is quicker than building the grid.
constexpr size_t kSphereGridFrom = 512;

// Gathers the spheres of every ship in ShipList, in a grid from gridFrom ships on; the
// arrays grow only when the fleet does.
void GatherShipSpheres(ShipSpheres* spheres, size_t gridFrom = kSphereGridFrom);
// The first index from `from` on, not removed, whose sphere holds end strictly inside; or count.
size_t FindSphereHit(const ShipSpheres& spheres, size_t from, const Vec3& end);
// For a search for end a few items later: the bucket it reads (kNoBucket when there is
// none), whose bounds are fetched, and then, once they are in, the bucket's entries.
constexpr uint32_t kNoBucket = ~uint32_t{0};
uint32_t FetchBucketBounds(const ShipSpheres& spheres, const Vec3& end);
void FetchBucketEntries(const ShipSpheres& spheres, uint32_t bucket);
// FindSphereHit for an end whose bucket FetchBucketBounds gave.
size_t FindSphereHitIn(const ShipSpheres& spheres, uint32_t bucket, size_t from, const Vec3& end);
// Removes entry i (its ship is being destroyed): later searches skip it, and the later
// entries move up the list.
void RemoveShipSphere(ShipSpheres* spheres, size_t i);
// Where entry i (not removed) stands in the list now: the number of live entries before it.
size_t ListPosition(const ShipSpheres& spheres, size_t i);

// The pre-test itself: the end point strictly inside the sphere about the ship's position.
inline bool EndInsideSphere(const Vec3& end, float x, float y, float z, float radiusSquared) {
  const float dx = end.x - x, dy = end.y - y, dz = end.z - z;
  return dx * dx + dy * dy + dz * dz < radiusSquared;
}
