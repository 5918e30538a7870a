#pragma once
// Every ship's bounding sphere in ShipList order, packed into arrays for the bolt pass.
// The pre-test of every bolt against every ship then scans memory in order instead of
// chasing list links; the ships do not move during the pass, and one that a bolt
// destroys is removed from them, so the scan meets the same ships in the same order as a walk
// of the list would.
// The record ShipSpheres, and the bolt pass's own BoltPassSpheres, are in world/game_state.h.
#include <cstddef>

#include "world/game_state.h"

// Copies the spheres of every ship in ShipList; the arrays grow only when the fleet does.
void GatherShipSpheres(ShipSpheres* spheres);
// The first index from `from` on whose sphere holds end strictly inside, or count.
size_t FindSphereHit(const ShipSpheres& spheres, size_t from, const Vec3& end);
// Removes entry i (its ship is being destroyed), keeping the order of the rest.
void RemoveShipSphere(ShipSpheres* spheres, size_t i);

// The pre-test itself: the end point strictly inside the sphere about the ship's position.
inline bool EndInsideSphere(const Vec3& end, float x, float y, float z, float radiusSquared) {
  const float dx = end.x - x, dy = end.y - y, dz = end.z - z;
  return dx * dx + dy * dy + dz * dz < radiusSquared;
}
