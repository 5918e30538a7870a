#pragma once
// Bolts in flight: moving, ageing, expiring and hitting ships.
#include "world/bolt.h"

// Moves and ages the bolt by dt seconds and tests the stretch it crossed against every
// ship in list order. Returns the id of the ship its hit destroyed, or -1. The bolt is
// freed when it expires or hits, so callers take its successor first.
int32_t UpdateBolt(Bolt* bolt, float dt);

// Whether the segment from start to end (world space) meets the ship's mesh: an end-point
// sphere pre-test, then the segment carried into model space against the mesh. Counts
// LineSphereTests, LineObjectTests and LineObjectHits.
bool TestBoltHit(const Vec3& start, const Vec3& end, const Ship* ship);
