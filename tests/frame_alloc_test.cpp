// Counts the heap allocations of running frames, and makes the nothrow ones of the
// world fail; this program replaces the global operator new and delete to do so.
#include <gtest/gtest.h>

#include <string>

#include "app/config.h"
#include "app/frame_timer.h"
#include "platform/d3dx_mesh.h"
#include "sim/battle.h"
#include "sim/frame_update.h"
#include "sim/simulation_step.h"
#include "support/allocation_counter.h"
#include "support/fleet_model.h"
#include "world/bolt.h"
#include "world/game_state.h"

namespace {

// The first ray test against a mesh builds the mesh's search tree, once; let that happen
// before counting.
void PrepareRayTests(const SceneObject& model) {
  // The ray starts two radii before the mesh's origin on z and is four radii long, so it ends two
  // radii beyond it. The answers in hit and distance are thrown away; only the building of the
  // tree matters.
  const Vec3 origin(0, 0, -2.0f * model.radius), dir(0, 0, 4.0f * model.radius);
  BOOL hit = FALSE;
  float distance = 0;
  D3DXIntersect(model.mesh, &origin, &dir, &hit, nullptr, nullptr, nullptr, &distance);
}

}  // namespace

class FrameAllocationTest : public testing::Test {};

// 200 ships scan the packed spheres, 2000 search them in the grid.
class FleetFrameAllocation : public FrameAllocationTest, public testing::WithParamInterface<int32_t> {};

TEST_P(FleetFrameAllocation, FramesAllocateNothingButBolts) {
  LoadedFleetModel fleet;
  if (!fleet.Loaded()) GTEST_SKIP() << "no fleet model to fight with";
  BuildBattle(GetParam(), 11, &fleet.model);
  BattleSummary summary;
  // Sixty steps of 1/60 are one simulated second. They run before the counter exists, so whatever
  // these first frames allocate stays out of the count.
  RunBattleFrames(60, 1.0f / 60.0f, &summary);  // into the thick of it
  PrepareRayTests(fleet.model);

  const int boltsBefore = CountBolts();
  long freedBolts = 0, allocations = 0, boltSizedAllocations = 0;
  {
    // The counter's scope holds only the frames. Its totals are copied out before it ends, and the
    // EXPECT lines come after, so what gtest allocates for its messages is not counted.
    CountAllocations counter(sizeof(Bolt));
    for (int frame = 0; frame < 2000; ++frame) {
      const int before = CountBolts();
      const long made = counter.watched();
      StepSimulation(1.0f / 60.0f);
      // Bolts freed are not counted directly but follow from the balance of one frame: those
      // before plus those made, less those left. With 10 before, 4 made and 11 after, 3 were
      // freed.
      freedBolts += before + (counter.watched() - made) - CountBolts();
    }
    allocations = counter.count();
    boltSizedAllocations = counter.watched();
  }

  // Without this check a battle that allocates nothing would pass the next one as 0 == 0.
  EXPECT_GT(allocations, 0) << "the battle fired no bolt: nothing was measured";
  EXPECT_EQ(allocations, boltSizedAllocations) << "only bolts are allocated";
  EXPECT_EQ(boltsBefore + allocations - freedBolts, CountBolts());
}

INSTANTIATE_TEST_SUITE_P(FrameAllocation, FleetFrameAllocation, testing::Values(200, 2000),
                         [](const testing::TestParamInfo<int32_t>& info) {
                           return std::to_string(info.param) + "Ships";
                         });

TEST_F(FrameAllocationTest, TheWholeFrameUpdateAllocatesNothingOfItsOwn) {
  LoadedFleetModel fleet;
  if (!fleet.Loaded()) GTEST_SKIP() << "no fleet model to fight with";
  FrameTimer timer;
  SceneObject camera, indicator;
  // The globals point at locals of this test, so UpdateFrame may run only while timer, camera and
  // indicator are in scope.
  Objects.Timer = StartTimer(&timer);
  Objects.Camera = &camera;
  Objects.TargetIndicator = &indicator;
  BuildBattle(200, 12, &fleet.model);
  World.PlayerShip->target = World.ShipList.tail;  // the cockpit view writes the target lines
  BattleSummary summary;
  RunBattleFrames(60, 1.0f / 60.0f, &summary);
  PrepareRayTests(fleet.model);

  long allocations = 0, boltSizedAllocations = 0;
  {
    CountAllocations counter(sizeof(Bolt));
    // UpdateFrame is given no time step, unlike StepSimulation, so the number of bolts fired is
    // not fixed. There is therefore no check that bolts were made, and 0 == 0 passes.
    for (int frame = 0; frame < 200; ++frame) UpdateFrame();
    allocations = counter.count();
    boltSizedAllocations = counter.watched();
  }
  EXPECT_EQ(allocations, boltSizedAllocations);
}

// The first `passing` nothrow allocations succeed and the next `failing` ones fail. A volley makes
// the bolt at x = 60 first: with 0 and 1 that one is lost and the bolt at -60 heads the list, with
// 1 and 1 it is the other way round.
struct FailureCase {
  const char* name;
  long passing, failing;
  int bolts;
  float firstX;  // gun of the first bolt left in the list
};

class BoltAllocationFailure : public FrameAllocationTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(BoltAllocationFailure, SkipsTheBoltAndStillResetsTheTimer) {
  const FailureCase& c = GetParam();
  Ship* shooter = CreateShip();
  // The timer must differ from zero beforehand, or the reset could not be seen.
  shooter->fireTimer = 1.0f;
  {
    // Starts after CreateShip, whose own nothrow allocations would otherwise use up the counts
    // meant for the bolts.
    FailNothrowAllocations failing(c.passing, c.failing);
    FireVolley(shooter);
  }
  EXPECT_EQ(CountBolts(), c.bolts);
  EXPECT_EQ(shooter->fireTimer, 0.0f);
  // With both bolts lost the list has no head to read, and the case's firstX is only a filler.
  if (c.bolts > 0) {
    EXPECT_EQ(World.BoltList.head->position.x, c.firstX);
  }
}

INSTANTIATE_TEST_SUITE_P(FrameAllocation, BoltAllocationFailure,
                         testing::Values(FailureCase{"RightHandFails", 0, 1, 1, -60.0f},
                                         FailureCase{"LeftHandFails", 1, 1, 1, 60.0f},
                                         FailureCase{"BothFail", 0, 2, 0, 0.0f}),
                         [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

struct ShipFailureCase {
  const char* name;
  long passing;  // 0: the ship itself fails; 1: its brain
};

class ShipAllocationFailure : public FrameAllocationTest, public testing::WithParamInterface<ShipFailureCase> {};

TEST_P(ShipAllocationFailure, MakesNoShipAndTakesNoId) {
  {
    // With 1 passing, the ship is had and its brain is not, so CreateShip must undo the ship it
    // already holds and leave both ends of the list null.
    FailNothrowAllocations failing(GetParam().passing, 1);
    EXPECT_EQ(CreateShip(), nullptr);
  }
  EXPECT_EQ(World.ShipList.head, nullptr);
  EXPECT_EQ(World.ShipList.tail, nullptr);
  EXPECT_EQ(World.NextShipId, 1);
  // The failure is over here, so the same call succeeds, and it gets id 1: the failed attempt left
  // no gap in the numbering.
  EXPECT_EQ(CreateShip()->id, 1);
}

INSTANTIATE_TEST_SUITE_P(FrameAllocation, ShipAllocationFailure,
                         testing::Values(ShipFailureCase{"Ship", 0}, ShipFailureCase{"Brain", 1}),
                         [](const testing::TestParamInfo<ShipFailureCase>& info) { return info.param.name; });

struct FleetFailureCase {
  const char* name;
  long passing;   // nothrow allocations that pass before the one that fails
  int32_t ships;  // fleet ships made
};

class FleetAllocationFailure : public FrameAllocationTest, public testing::WithParamInterface<FleetFailureCase> {};

// Each ship is two allocations, the ship and then its brain. Only one allocation
// fails: the fleet must stop there even though the next ones would succeed.
TEST_P(FleetAllocationFailure, StopsAtTheFirstShipThatCannotBeHadAndGoesOn) {
  const FleetFailureCase& c = GetParam();
  // Made before the failures are armed, so its two allocations do not count towards `passing`. It
  // takes id 1, and the fleet's ids start at 2.
  World.PlayerShip = CreateShip();
  int32_t made = 0;
  {
    FailNothrowAllocations failing(c.passing, 1);
    made = SpawnFleet(10, nullptr);
  }

  EXPECT_EQ(made, c.ships);
  // Ids must follow the list without a gap. With 4 fleet ships the list holds 5, ids 1 to 5, and
  // id ends at 6, which is c.ships + 2.
  int32_t id = 1;
  for (const Ship* s = World.ShipList.head; s; s = s->next) {
    EXPECT_EQ(s->id, id++);
    ASSERT_NE(s->brain, nullptr);
  }
  EXPECT_EQ(id, c.ships + 2) << "the player's ship and the fleet made";
  EXPECT_EQ(World.NextShipId, c.ships + 2);

  // Takes the number made, not the 10 asked for, so that targets are chosen only among ships that
  // exist.
  AssignTargets(made);
  for (const Ship* s = World.ShipList.head; s; s = s->next) {
    // The player's ship is alone in this case and has nobody to aim at.
    if (c.ships == 0) {
      EXPECT_EQ(s->target, nullptr);
    } else {
      EXPECT_NE(s->target, nullptr) << "ship " << s->id << " was given a ship that was never made";
    }
  }
  for (int frame = 0; frame < 10; ++frame) StepSimulation(1.0f / 60.0f);
  // The statistics start afresh in each step, so after ten frames this is still one frame's count:
  // the fleet and the player's ship.
  EXPECT_EQ(Frame.FrameStats.shipsUpdated, c.ships + 1);
}

INSTANTIATE_TEST_SUITE_P(FrameAllocation, FleetAllocationFailure,
                         testing::Values(FleetFailureCase{"FirstShip", 0, 0}, FleetFailureCase{"FifthShip", 8, 4},
                                         FleetFailureCase{"FifthBrain", 9, 4}, FleetFailureCase{"LastShip", 18, 9}),
                         [](const testing::TestParamInfo<FleetFailureCase>& info) { return info.param.name; });
