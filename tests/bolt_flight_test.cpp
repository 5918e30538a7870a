/*
 * Checks what one frame does to a bolt: it moves and ages, its end point is tested against each
 * ship's sphere in list order, and only then is the flown segment tested against the ship's mesh.
 * UpdateBolt returns the id of a ship it destroyed and -1 otherwise, so the tests also read the
 * bolt list, the hull and the counters in Frame.FrameStats. The first tests walk the ship list
 * itself through UpdateBolt and TestBoltHit. The later ones gather the ships into ShipSpheres and
 * search those, once by packed scan and once by grid, expecting the same answers and the same
 * counts as the walk. The fixture makes the player's ship first, so it heads the list and takes
 * part in the counts.
 */
#include "sim/bolt_flight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "support/plate_mesh.h"
#include "support/world_fixture.h"
#include "world/game_state.h"

namespace {

// A ship carrying the plate, at position, unturned; the plate faces the bolts coming along +z.
Ship* MakeTargetShip(const PlateModel& plate, const Vec3& position, float radius) {
  Ship* ship = CreateShip();
  ship->mesh = plate.mesh;
  ship->radius = radius;
  // The place is held twice, as position and as row 3 of the world matrix, and both must agree.
  ship->position = position;
  ship->world.SetRow(3, position);
  return ship;
}

// A bolt at start flying along +z (the player's ship, which every test makes first, fires it).
Bolt* MakeBolt(const Vec3& start) {
  // The constructor links the bolt into World.BoltList, so the list holds it from here on. It also
  // places the bolt by its shooter, which the lines below overwrite.
  Bolt* bolt = new Bolt(World.PlayerShip, Vec3(0, 0, 0));
  bolt->world = IdentityMatrix();
  bolt->position = start;
  bolt->world.SetRow(3, start);
  return bolt;
}

}  // namespace

class BoltFlightTest : public WorldTest {
 protected:
  void SetUp() override {
    World.PlayerShip = CreateShip();
    World.PlayerShip->position = Vec3(0, 50000, 0);  // out of the way unless a test moves it
    World.PlayerShip->world.SetRow(3, World.PlayerShip->position);
  }
  // The plate lies at z = 0 in the ship's model space. A segment at x = 10, y = 20 crosses it,
  // while one at x = 70 passes beside it.
  PlateModel plate{50.0f, 0.0f};
};

TEST_F(BoltFlightTest, MovesAlongItsForwardAxisAndAges) {
  Bolt* bolt = new Bolt(World.PlayerShip, Vec3(0, 0, 0));
  RotateAboutAxis(bolt, std::numbers::pi_v<float> / 2.0f, 1);  // forward +x
  EXPECT_EQ(UpdateBolt(bolt, 0.01f), -1);
  ASSERT_EQ(World.BoltList.head, bolt);
  // A speed of 20000 for 0.01 s makes 200 units along +x. The height stays 50000 because the bolt
  // started at the player's position with no gun offset.
  EXPECT_NEAR(bolt->position.x, 200.0f, 1e-3f);
  EXPECT_NEAR(bolt->position.y, 50000.0f, 1e-3f);
  EXPECT_NEAR(bolt->position.z, 0.0f, 1e-3f);
  EXPECT_EQ(bolt->world.Row(3), bolt->position);
  EXPECT_EQ(bolt->age, 0.01f);
}

TEST_F(BoltFlightTest, AgeEqualToLifetimeIsStillTestedAndRemovedUntestedTheFrameAfter) {
  // Far outside the bolt's reach, so the ship adds a sphere test but can never be hit.
  MakeTargetShip(plate, Vec3(0, 0, 100000), 100.0f);
  Bolt* bolt = MakeBolt(Vec3(0, 0, 0));
  // 0.5 + 0.5 is exactly 1 in floating point, so the age meets the lifetime with no rounding to
  // blur the limit.
  bolt->age = 0.5f;
  EXPECT_EQ(UpdateBolt(bolt, 0.5f), -1);
  EXPECT_EQ(bolt->age, bolt->lifetime);
  EXPECT_EQ(Frame.FrameStats.LineSphereTests, 2);  // both ships
  EXPECT_EQ(CountBolts(), 1);

  Frame.FrameStats = FrameStatsCounters{};
  // An expired bolt returns -1 just as a miss does; only the list shows that it is gone. The
  // pointer is not followed after this call.
  EXPECT_EQ(UpdateBolt(bolt, 0.5f), -1);
  EXPECT_EQ(CountBolts(), 0);
  EXPECT_EQ(Frame.FrameStats.LineSphereTests, 0);
}

struct PreTestCase {
  const char* name;
  Vec3 end;  // relative to the ship, which has radius 100
  // 1 when the sphere test lets the segment through to the mesh test, 0 when it stops there.
  int objectTests;
};

class SpherePreTest : public BoltFlightTest, public testing::WithParamInterface<PreTestCase> {};

TEST_P(SpherePreTest, TestsOnlyTheEndPointStrictly) {
  const PreTestCase& c = GetParam();
  const Vec3 at(1000, 2000, 3000);
  const Ship* ship = MakeTargetShip(plate, at, 100.0f);
  // The start lies 500 units behind the end. Only the end decides, so the start may be anywhere.
  TestBoltHit(at + c.end - Vec3(0, 0, 500), at + c.end, ship);
  EXPECT_EQ(Frame.FrameStats.LineSphereTests, 1);
  EXPECT_EQ(Frame.FrameStats.LineObjectTests, c.objectTests);
}

// "Outside" has each coordinate below 100, yet its distance is the root of 3 * 3600, about 103.9.
// In "ExactlyAtTheRadiusAhead" the segment runs through the whole sphere and the plate, and is
// still turned away because its end is at distance 100, not below it.
INSTANTIATE_TEST_SUITE_P(BoltFlight, SpherePreTest,
                         testing::Values(PreTestCase{"ExactlyAtTheRadius", {100, 0, 0}, 0},
                                         PreTestCase{"ExactlyAtTheRadiusAhead", {0, 0, 100}, 0},
                                         PreTestCase{"JustInside", {99.99f, 0, 0}, 1},
                                         PreTestCase{"Outside", {60, 60, 60}, 0},
                                         PreTestCase{"AtTheCentre", {0, 0, 0}, 1}),
                         [](const testing::TestParamInfo<PreTestCase>& info) { return info.param.name; });

struct ReachCase {
  const char* name;
  float startZ, endZ;  // along the plate's normal; the plate is at z = 0
  bool hits;
};

class SegmentReach : public BoltFlightTest, public testing::WithParamInterface<ReachCase> {};

// Each end point lies inside the sphere; the farthest, (10, 20, 64), is about 67.8 from the
// centre. So the mesh test runs once per case and alone decides the result.
TEST_P(SegmentReach, HitsOnlyWhenTheMeshLiesWithinTheSegment) {
  const ReachCase& c = GetParam();
  const Ship* ship = MakeTargetShip(plate, Vec3(0, 0, 0), 100.0f);
  EXPECT_EQ(TestBoltHit(Vec3(10, 20, c.startZ), Vec3(10, 20, c.endZ), ship), c.hits);
  EXPECT_EQ(Frame.FrameStats.LineObjectTests, 1);
  EXPECT_EQ(Frame.FrameStats.LineObjectHits, c.hits ? 1 : 0);
}

// Both ends of the segment count as part of it. The step of 0.0625 is a sixteenth, which a float
// holds exactly, so rounding does not decide "EndsJustShort". In "StartsBeyond" the plate lies
// behind the start: the endless line would cross it, the segment does not. The plate is hit from
// either side.
INSTANTIATE_TEST_SUITE_P(BoltFlight, SegmentReach,
                         testing::Values(ReachCase{"EndsOnTheMesh", -64, 0, true},
                                         ReachCase{"EndsJustShort", -64, -0.0625f, false},
                                         ReachCase{"Crosses", -64, 32, true}, ReachCase{"StartsBeyond", 8, 64, false},
                                         ReachCase{"StartsOnTheMesh", 0, 64, true},
                                         ReachCase{"BackFaceToo", 64, -8, true}),
                         [](const testing::TestParamInfo<ReachCase>& info) { return info.param.name; });

TEST_F(BoltFlightTest, TheSegmentIsCarriedIntoTheTurnedShipsModelSpace) {
  Ship* ship = MakeTargetShip(plate, Vec3(500, 0, 0), 100.0f);
  RotateAboutAxis(ship, std::numbers::pi_v<float> / 2.0f, 1);  // the plate now stands in the plane x = 500
  // This segment stays at z = 10, so it would miss an unturned plate. The next one crosses z = 0
  // at x = 510, where an unturned plate would be hit. Only a segment turned into model space gives
  // both answers.
  EXPECT_TRUE(TestBoltHit(Vec3(450, 10, 10), Vec3(520, 10, 10), ship));
  EXPECT_FALSE(TestBoltHit(Vec3(510, 10, -30), Vec3(510, 10, 30), ship));  // crosses z = 0 beside the plate
}

TEST_F(BoltFlightTest, NoMeshIsNoHit) {
  Ship* ship = MakeTargetShip(plate, Vec3(0, 0, 0), 100.0f);
  ship->mesh = nullptr;
  EXPECT_FALSE(TestBoltHit(Vec3(0, 0, -10), Vec3(0, 0, 10), ship));
  // The mesh test is counted even though there is no mesh to test, so the counter tells how many
  // segments passed the sphere.
  EXPECT_EQ(Frame.FrameStats.LineObjectTests, 1);
  EXPECT_EQ(Frame.FrameStats.LineObjectHits, 0);
}

TEST_F(BoltFlightTest, ASegmentThroughTheMeshEndingOutsideTheSphereIsNoHit) {
  const Ship* ship = MakeTargetShip(plate, Vec3(0, 0, 0), 10.0f);
  // The segment crosses the plate at z = 0, but its end is 100 units from a ship of radius 10. The
  // sphere is asked first and the mesh is never reached.
  EXPECT_FALSE(TestBoltHit(Vec3(0, 0, -100), Vec3(0, 0, 100), ship));
  EXPECT_EQ(Frame.FrameStats.LineSphereTests, 1);
  EXPECT_EQ(Frame.FrameStats.LineObjectTests, 0);
}

// Tens of thousands of ships make more pairs per frame than the counter holds: it stops at its largest value.
TEST_F(BoltFlightTest, TheTestCounterStopsAtItsLargestValue) {
  const Ship* ship = MakeTargetShip(plate, Vec3(0, 0, 0), 10.0f);
  // One below the limit: the first call reaches the limit and the second must leave it there,
  // since going past it would overflow a signed integer. Both segments end 900 units away, so only
  // the sphere counter is involved.
  Frame.FrameStats.LineSphereTests = std::numeric_limits<int32_t>::max() - 1;
  TestBoltHit(Vec3(0, 0, 1000), Vec3(0, 0, 900), ship);
  EXPECT_EQ(Frame.FrameStats.LineSphereTests, std::numeric_limits<int32_t>::max());
  TestBoltHit(Vec3(0, 0, 1000), Vec3(0, 0, 900), ship);
  EXPECT_EQ(Frame.FrameStats.LineSphereTests, std::numeric_limits<int32_t>::max());
}

TEST_F(BoltFlightTest, ThePlayersShipIsNeverHit) {
  World.PlayerShip->position = Vec3(0, 0, 0);
  World.PlayerShip->world.SetRow(3, World.PlayerShip->position);
  // The player's sphere acts as one of radius 1. An end 0.5 away passes it and goes on to the mesh
  // test; an end 2 away does not. Neither is a hit.
  EXPECT_FALSE(TestBoltHit(Vec3(0, 0, -100), Vec3(0, 0, 0.5f), World.PlayerShip));
  EXPECT_FALSE(TestBoltHit(Vec3(0, 0, -100), Vec3(0, 0, 2.0f), World.PlayerShip));
  EXPECT_EQ(Frame.FrameStats.LineSphereTests, 2);
  EXPECT_EQ(Frame.FrameStats.LineObjectTests, 1);  // only the end point within one unit
  EXPECT_EQ(Frame.FrameStats.LineObjectHits, 0);

  Bolt* bolt = MakeBolt(Vec3(0, 0, -100));
  // 20000 * 0.005 is 100 units, from z = -100 to 0.
  EXPECT_EQ(UpdateBolt(bolt, 0.005f), -1);  // ends right on the player's position
  EXPECT_EQ(CountBolts(), 1);
  EXPECT_EQ(World.PlayerShip->hull, 100.0f);
}

struct DamageCase {
  const char* name;
  float hull;
  int hits;
  bool destroyed;
};

class BoltDamage : public BoltFlightTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(BoltDamage, DestroysTheShipOnceItsHullIsNoLongerAboveZero) {
  const DamageCase& c = GetParam();
  Ship* ship = MakeTargetShip(plate, Vec3(0, 0, 0), 100.0f);
  ship->hull = c.hull;
  // Copied now, because the ship must not be read once a hit has destroyed it.
  const int32_t id = ship->id;
  int32_t result = -1;
  for (int i = 0; i < c.hits; ++i) {
    Bolt* bolt = MakeBolt(Vec3(0, 0, -100));
    result = UpdateBolt(bolt, 0.0075f);  // 150 units: through the plate, ending inside the sphere
    EXPECT_EQ(CountBolts(), 0) << "the bolt is spent on the hit";
    // Each hit before the last must leave the ship alive, so the id is returned by the destroying
    // hit alone.
    if (i + 1 < c.hits) {
      EXPECT_EQ(result, -1);
    }
  }
  EXPECT_EQ(result, c.destroyed ? id : -1);
  // The target was made last and so is the tail while it lives. Only the pointers are compared,
  // which needs no access to a destroyed ship.
  EXPECT_EQ(World.ShipList.tail == ship, !c.destroyed);
  if (!c.destroyed) {
    EXPECT_EQ(ship->hull, c.hull - 30.0f * static_cast<float>(c.hits));
  }
}

// Each hit takes 30. A hull of 30 falls to 0 and the ship is destroyed, 31 leaves 1, 100 keeps 10
// after three hits, and the fourth would bring it to -20.
INSTANTIATE_TEST_SUITE_P(BoltFlight, BoltDamage,
                         testing::Values(DamageCase{"OneHitUsesUpExactly30", 30, 1, true},
                                         DamageCase{"OneHitLeaves1", 31, 1, false},
                                         DamageCase{"ThreeHitsLeave10", 100, 3, false},
                                         DamageCase{"FourHitsDestroy100", 100, 4, true}),
                         [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST_F(BoltFlightTest, OfTwoShipsOnTheSegmentTheOneNearerTheHeadIsHit) {
  // Made first, so it stands nearer the head of the list although it lies farther along the
  // flight. The bolt runs from z = -100 to 100, crosses both plates and ends inside both spheres.
  // The order in the list decides, not the distance.
  Ship* far = MakeTargetShip(plate, Vec3(0, 0, 90), 150.0f);
  Ship* near = MakeTargetShip(plate, Vec3(0, 0, 10), 150.0f);
  // One hit destroys either ship, so the returned id tells which one was struck.
  far->hull = near->hull = 30.0f;
  const int32_t farId = far->id;
  Bolt* bolt = MakeBolt(Vec3(0, 0, -100));
  EXPECT_EQ(UpdateBolt(bolt, 0.01f), farId);
  EXPECT_EQ(World.ShipList.tail, near);
  EXPECT_EQ(near->hull, 30.0f);
  // The search stops at the first ship hit; the second plate is not counted.
  EXPECT_EQ(Frame.FrameStats.LineObjectHits, 1);
}

TEST_F(BoltFlightTest, ABoltCanHitTheShipThatFiredIt) {
  PlateModel ahead(200.0f, 300.0f);  // a plate 300 units in front of its ship's origin
  Ship* shooter = MakeTargetShip(ahead, Vec3(0, 0, 0), 400.0f);
  // A volley needs a timer above 0.3.
  shooter->fireTimer = 1.0f;
  FireVolley(shooter);
  ASSERT_EQ(CountBolts(), 2);
  const int32_t id = shooter->id;
  // The guns sit 100 ahead of the origin, so the bolt flies from z = 100 to 350 and crosses the
  // plate at 300. It ends about 355 from the centre, inside the radius of 400.
  EXPECT_EQ(UpdateBolt(World.BoltList.head, 0.0125f), -1);  // 250 units: through its own plate
  EXPECT_EQ(shooter->hull, 70.0f);
  EXPECT_EQ(CountBolts(), 1);
  // The first bolt is spent, so the head is now the volley's second one. With 30 left, that bolt
  // destroys its own shooter, and the id was copied beforehand.
  shooter->hull = 30.0f;
  EXPECT_EQ(UpdateBolt(World.BoltList.head, 0.0125f), id);
}

TEST_F(BoltFlightTest, AMissLeavesTheBoltInFlight) {
  Ship* ship = MakeTargetShip(plate, Vec3(0, 0, 0), 100.0f);
  // The end is (70, 0, 50), about 86 from the centre: inside the sphere, so the mesh test runs,
  // but beside the plate.
  Bolt* bolt = MakeBolt(Vec3(70, 0, -100));  // beside the plate, ending inside the sphere
  EXPECT_EQ(UpdateBolt(bolt, 0.0075f), -1);
  EXPECT_EQ(World.BoltList.head, bolt);
  EXPECT_EQ(ship->hull, 100.0f);
  EXPECT_EQ(Frame.FrameStats.LineObjectTests, 1);
  EXPECT_EQ(Frame.FrameStats.LineObjectHits, 0);
}

struct SphereScanCase {
  const char* name;
  int ships;
  std::vector<int> inside;  // ships whose sphere holds the end point
  int from;
  int expected;  // first index found, or ships when none
};

// Each case runs on the packed scan and on the grid.
class SphereScan : public WorldTest, public testing::WithParamInterface<std::tuple<SphereScanCase, size_t>> {};

TEST_P(SphereScan, FindsTheFirstSphereInListOrderAcrossBlocks) {
  const auto& [c, gridFrom] = GetParam();
  for (int i = 0; i < c.ships; ++i) {
    Ship* ship = CreateShip();
    ship->radius = 10.0f;
    // Ships stand at x = 1000, 2000 and so on with radius 10, so none holds the origin until the
    // loop below moves the chosen ones to 9.99 from it.
    ship->position = Vec3(1000.0f * static_cast<float>(i + 1), 0, 0);
  }
  const Vec3 end(0, 0, 0);
  int index = 0;
  // Ships are picked by their place in the list, not by the order of creation, since the search
  // promises list order.
  for (Ship* ship = World.ShipList.head; ship; ship = ship->next, ++index)
    for (int in : c.inside)
      if (in == index) ship->position = Vec3(0, 9.99f, 0);
  ShipSpheres spheres;
  // gridFrom is the ship count from which a grid is built, so 0 asks for one whatever the size of
  // the fleet.
  GatherShipSpheres(&spheres, gridFrom);
  ASSERT_EQ(spheres.count, static_cast<size_t>(c.ships));
  EXPECT_EQ(FindSphereHit(spheres, static_cast<size_t>(c.from), end), static_cast<size_t>(c.expected));
}

// The cases sit around a block of 16: index 15 ends the first block and 16 starts the second,
// while 40 ships leave a tail of 8. "FromInsideABlock" starts at 6, so the hit at 5 in the same
// block must be passed over and 17 found. No hit gives the ship count, which is 0 for an empty
// list.
INSTANTIATE_TEST_SUITE_P(BoltFlight, SphereScan,
                         testing::Combine(testing::Values(SphereScanCase{"None", 40, {}, 0, 40},
                                                          SphereScanCase{"First", 40, {0, 20}, 0, 0},
                                                          SphereScanCase{"EndOfFirstBlock", 40, {15, 16}, 0, 15},
                                                          SphereScanCase{"StartOfSecondBlock", 40, {16, 39}, 0, 16},
                                                          SphereScanCase{"InTheTail", 40, {37}, 0, 37},
                                                          SphereScanCase{"Last", 40, {39}, 0, 39},
                                                          SphereScanCase{"FromPastAHit", 40, {3, 30}, 4, 30},
                                                          SphereScanCase{"FromInsideABlock", 40, {5, 17}, 6, 17},
                                                          SphereScanCase{"Empty", 0, {}, 0, 0},
                                                          SphereScanCase{"FewerThanABlock", 5, {4}, 0, 4}),
                                          testing::Values(kSphereGridFrom, size_t{0})),
                         [](const testing::TestParamInfo<std::tuple<SphereScanCase, size_t>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == 0 ? "Grid" : "Scan");
                         });

class SphereSearch : public WorldTest, public testing::WithParamInterface<size_t> {};

TEST_P(SphereSearch, HoldsTheEndPointStrictlyInside) {
  Ship* edge = CreateShip();  // the end point lies on its sphere
  edge->radius = 100.0f;
  edge->position = Vec3(100, 0, 0);
  ShipSpheres spheres;
  GatherShipSpheres(&spheres, GetParam());
  // Finding nothing is reported as the count, one past the last index, so callers compare with
  // count and not with -1.
  EXPECT_EQ(FindSphereHit(spheres, 0, Vec3(0, 0, 0)), spheres.count);
  edge->position = Vec3(99.99f, 0, 0);
  // Gathering into the same object replaces what it held; the count is still 1, which sets the
  // found index 0 apart from "none".
  GatherShipSpheres(&spheres, GetParam());
  EXPECT_EQ(FindSphereHit(spheres, 0, Vec3(0, 0, 0)), 0u);
}

TEST_P(SphereSearch, ARemovedSphereIsSkippedAndTheLaterOnesMoveUpTheList) {
  for (int i = 0; i < 20; ++i) {
    Ship* ship = CreateShip();
    ship->radius = 5.0f;
    ship->position = Vec3(static_cast<float>(i) * 0.1f, 0, 0);  // every sphere holds the origin
  }
  ShipSpheres spheres;
  GatherShipSpheres(&spheres, GetParam());
  // Removal empties the slot but moves no other, so 3 still names the same ship after 7 has gone.
  RemoveShipSphere(&spheres, 7);
  RemoveShipSphere(&spheres, 3);
  EXPECT_EQ(spheres.live, 18u);
  EXPECT_EQ(spheres.ships[7], nullptr);
  EXPECT_EQ(FindSphereHit(spheres, 3, Vec3(0, 0, 0)), 4u);
  EXPECT_EQ(FindSphereHit(spheres, 7, Vec3(0, 0, 0)), 8u);
  // An index is a fixed slot; the list position is that index less the removed slots before it.
  // Slot 4 has one before it and gives 3, slot 8 has two and gives 6, slot 19 gives 17.
  EXPECT_EQ(ListPosition(spheres, 2), 2u);
  EXPECT_EQ(ListPosition(spheres, 4), 3u);
  EXPECT_EQ(ListPosition(spheres, 8), 6u);
  EXPECT_EQ(ListPosition(spheres, 19), 17u);
}

INSTANTIATE_TEST_SUITE_P(BoltFlight, SphereSearch, testing::Values(kSphereGridFrom, size_t{0}),
                         [](const testing::TestParamInfo<size_t>& info) { return info.param == 0 ? "Grid" : "Scan"; });

// The grid against the plain test of every sphere, for spheres of every kind: many of one
// size, a few far larger, the player's radius -1, radius 0, not-a-number and infinite
// positions and radii, and points on, near and far from them.
TEST_F(WorldTest, TheGridFindsWhatTestingEverySphereFinds) {
  // A fixed seed, so a failure comes back the same on the next run.
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> place(-3000.0f, 3000.0f);
  std::uniform_int_distribution<int> kind(0, 99);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 3000; ++i) {
    Ship* ship = CreateShip();
    ship->position = Vec3(place(random), place(random), place(random));
    const int k = kind(random);
    // Out of 100: 80 of radius 60, 10 of 400, 3 of 5000, 2 of -1, 1 of 0 and 4 of 30. Those last
    // four then get one odd value each below. The infinite radius is kept rare, since such a
    // sphere holds nearly every point and would hide the others.
    ship->radius = k < 80 ? 60.0f : k < 90 ? 400.0f : k < 93 ? 5000.0f : k < 95 ? -1.0f : k < 96 ? 0.0f : 30.0f;
    if (k == 96) ship->position.x = nan;
    if (k == 97) ship->position.y = inf;
    if (k == 98) ship->radius = nan;
    if (k == 99 && i % 7 == 0) ship->radius = inf;
  }
  std::vector<Vec3> points;
  for (const Ship* ship = World.ShipList.head; ship; ship = ship->next) {
    // A negative radius acts like its positive size, so the points are laid out by the absolute
    // value.
    const float r = std::fabs(ship->radius);
    points.push_back(ship->position + Vec3(r, 0, 0));  // on the sphere: outside
    // One float step inside the radius. Adding the position may round it to either side, which
    // does no harm: the test asks only that both searches agree. The next point is about 0.87 of
    // the radius away, well inside.
    points.push_back(ship->position + Vec3(0, std::nextafter(r, 0.0f), 0));
    points.push_back(ship->position + Vec3(0.5f * r, -0.5f * r, 0.5f * r));
  }
  for (int i = 0; i < 3000; ++i) points.emplace_back(place(random), place(random), place(random));
  // Points no finite grid has a place for. The square of 1e30 is also beyond the range of a float.
  points.emplace_back(nan, 0, 0);
  points.emplace_back(inf, 0, 0);
  points.emplace_back(1e30f, -1e30f, 0);

  ShipSpheres grid, scan;
  GatherShipSpheres(&grid, 0);
  GatherShipSpheres(&scan, std::numeric_limits<size_t>::max());
  // Makes sure that two different searches are compared and not one with itself.
  ASSERT_TRUE(grid.gridded);
  ASSERT_FALSE(scan.gridded);
  size_t found = 0;
  for (const Vec3& p : points) {
    // Goes on from just past each hit, so all the spheres holding the point are compared, not just
    // the first.
    for (size_t from = 0; from < scan.count;) {
      const size_t expected = FindSphereHit(scan, from, p);
      ASSERT_EQ(FindSphereHit(grid, from, p), expected) << p.x << " " << p.y << " " << p.z << " from " << from;
      if (expected == scan.count) break;
      ++found;
      from = expected + 1;
    }
  }
  EXPECT_GT(found, points.size()) << "too few points inside spheres to prove much";
}

class PackedPass : public BoltFlightTest, public testing::WithParamInterface<size_t> {};

TEST_P(PackedPass, CountsAndHitsAsTheWalkDoes) {
  // Two ships on the segment behind a ship that is missed: the nearer the head is hit,
  // and every pre-test up to it counts.
  MakeTargetShip(plate, Vec3(3000, 0, 0), 100.0f);
  Ship* far = MakeTargetShip(plate, Vec3(0, 0, 90), 150.0f);
  Ship* near = MakeTargetShip(plate, Vec3(0, 0, 10), 150.0f);
  far->hull = 30.0f;
  const int32_t farId = far->id;
  ShipSpheres spheres;
  // The slots in list order are the player's ship 0, the missed one 1, far 2 and near 3.
  GatherShipSpheres(&spheres, GetParam());
  Bolt* bolt = MakeBolt(Vec3(0, 0, -100));
  EXPECT_EQ(UpdateBoltAmong(bolt, 0.01f, &spheres), farId);
  EXPECT_EQ(Frame.FrameStats.LineSphereTests, 3);  // the player's ship, the missed one, the far one
  EXPECT_EQ(Frame.FrameStats.LineObjectTests, 1);
  EXPECT_EQ(Frame.FrameStats.LineObjectHits, 1);
  EXPECT_EQ(spheres.live, 3u);
  EXPECT_EQ(spheres.ships[2], nullptr);  // the destroyed ship is removed
  EXPECT_EQ(spheres.ships[3], near);
  // Near keeps slot 3 but is now third in the list.
  EXPECT_EQ(ListPosition(spheres, 3), 2u);

  Frame.FrameStats = FrameStatsCounters{};
  Bolt* second = MakeBolt(Vec3(0, 0, -100));
  EXPECT_EQ(UpdateBoltAmong(second, 0.01f, &spheres), -1);
  EXPECT_EQ(near->hull, 70.0f);
  // Near is found in slot 3 but counted by its list position 2, so three tests are reported, as a
  // walk over the shortened list would make.
  EXPECT_EQ(Frame.FrameStats.LineSphereTests, 3);
  EXPECT_EQ(World.BoltList.head, nullptr);

  Frame.FrameStats = FrameStatsCounters{};
  Bolt* miss = MakeBolt(Vec3(0, 5000, -100));
  EXPECT_EQ(UpdateBoltAmong(miss, 0.01f, &spheres), -1);
  // With no hit, the count is that of the live ships, three, and not of the four slots.
  EXPECT_EQ(Frame.FrameStats.LineSphereTests, 3);
  EXPECT_EQ(Frame.FrameStats.LineObjectTests, 0);
  EXPECT_EQ(World.BoltList.head, miss);
}

INSTANTIATE_TEST_SUITE_P(BoltFlight, PackedPass, testing::Values(kSphereGridFrom, size_t{0}),
                         [](const testing::TestParamInfo<size_t>& info) { return info.param == 0 ? "Grid" : "Scan"; });
