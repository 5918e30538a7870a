#pragma once
// Bolts in flight: moving, ageing, expiring and hitting ships.
#include <cstddef>

#include "sim/ship_spheres.h"
#include "world/bolt.h"

// Moves and ages the bolt by dt seconds and tests the stretch it crossed against every
// ship in list order. Returns the id of the ship its hit destroyed, or -1. The bolt is
// freed when it expires or hits, so callers take its successor first.
int32_t UpdateBolt(Bolt* bolt, float dt);
// The same, with the ships' spheres gathered at the start of the bolt pass (the ships
// meet the bolts in the same order; a ship destroyed here is removed from them).
int32_t UpdateBoltAmong(Bolt* bolt, float dt, ShipSpheres* spheres);

// The steps of UpdateBoltAmong, for the bolt pass that works flights out on several
// threads. FlyBolt moves and ages the bolt; false when it has outlived its lifetime and
// is freed, so that the stretch of its last frame is not tested.
bool FlyBolt(Bolt* bolt, float dt, Vec3* start, Vec3* end);
// Whether FlyBolt would find the bolt expired.
bool BoltExpires(const Bolt& bolt, float dt);
// The first gathered ship from index `from` on whose mesh the stretch meets, as the walk
// of the list finds it (every ship before `from` known to be missed), or spheres->count
// when none. Counts what the walk counts, but for the hit's pre-tests (StrikeAmong).
size_t FirstShipMet(const Vec3& start, const Vec3& end, ShipSpheres* spheres, size_t from);
// The hit of gathered ship i, whose mesh the stretch meets: counts the pre-tests the
// walk makes up to it, takes the bolt's damage from its hull, destroys it when that is
// used up (removing its sphere) and frees the bolt. Returns the destroyed ship's id, or -1.
int32_t StrikeAmong(Bolt* bolt, ShipSpheres* spheres, size_t i);

// Whether the segment from start to end (world space) meets the ship's mesh: an end-point
// sphere pre-test, then the segment carried into model space against the mesh. Counts
// LineSphereTests, LineObjectTests and LineObjectHits.
bool TestBoltHit(const Vec3& start, const Vec3& end, const Ship* ship);
// Its second half, for a pair that has passed the pre-test: counts LineObjectTests and
// LineObjectHits.
bool TestBoltAgainstMesh(const Vec3& start, const Vec3& end, const Ship* ship);
// The same test counting nothing; threads may make it at once.
bool SegmentMeetsMesh(const Vec3& start, const Vec3& end, const Ship* ship);
