#pragma once
// Bolts in flight: moving, ageing, expiring and hitting ships.
#include "sim/ship_spheres.h"
#include "world/bolt.h"

// Moves and ages the bolt by dt seconds and tests the stretch it crossed against every
// ship in list order. Returns the id of the ship its hit destroyed, or -1. The bolt is
// freed when it expires or hits, so callers take its successor first.
int32_t UpdateBolt(Bolt* bolt, float dt);
// The same, with the ships' spheres gathered at the start of the bolt pass (the ships
// meet the bolts in the same order; a ship destroyed here is removed from them).
int32_t UpdateBoltAmong(Bolt* bolt, float dt, ShipSpheres* spheres);

// Whether the segment from start to end (world space) meets the ship's mesh: an end-point
// sphere pre-test, then the segment carried into model space against the mesh. Counts
// LineSphereTests, LineObjectTests and LineObjectHits.
bool TestBoltHit(const Vec3& start, const Vec3& end, const Ship* ship);
// Its second half, for a pair that has passed the pre-test: counts LineObjectTests and
// LineObjectHits.
bool TestBoltAgainstMesh(const Vec3& start, const Vec3& end, const Ship* ship);
