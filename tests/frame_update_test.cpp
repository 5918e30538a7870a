#include "sim/frame_update.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "app/frame_timer.h"
#include "app/keyboard.h"
#include "d3dx/slices.h"
#include "sim/player_controls.h"
#include "sim/simulation_step.h"
#include "support/plate_mesh.h"
#include "support/world_fixture.h"
#include "world/bolt.h"
#include "world/game_state.h"

namespace {

std::vector<Bolt*> Bolts() {
  std::vector<Bolt*> out;
  for (Bolt* b = World.BoltList.head; b; b = b->next) out.push_back(b);
  return out;
}

void Place(SceneObject* object, const Vec3& position) {
  object->position = position;
  object->world.SetRow(3, position);
}

}  // namespace

class FrameStepTest : public WorldTest {
 protected:
  void SetUp() override { World.PlayerShip = CreateShip(); }
  PlateModel plate{50.0f, 0.0f};
};

TEST_F(FrameStepTest, CountsEveryShipAndNoBoltWhenNoneFly) {
  for (int i = 0; i < 4; ++i) MakeFleetShip(Vec3(1000.0f * static_cast<float>(i), 0, 90000));
  Frame.FrameStats.LineSphereTests = 99;  // last frame's totals are cleared first
  StepSimulation(0.01f);
  EXPECT_EQ(Frame.FrameStats.shipsUpdated, 5);
  EXPECT_EQ(Frame.FrameStats.boltsUpdated, 0);
  EXPECT_EQ(Frame.FrameStats.LineSphereTests, 0);
}

TEST_F(FrameStepTest, EveryShipGainsDtOnItsTimerAndAdvances) {
  Ship* fleet = MakeFleetShip(Vec3(0, 0, 90000));
  fleet->speed = 1000.0f;
  fleet->brain->mode = Inactive;
  World.PlayerShip->speed = 4000.0f;
  World.PlayerShip->fireTimer = 0.25f;
  StepSimulation(0.5f);
  EXPECT_EQ(World.PlayerShip->fireTimer, 0.75f);
  EXPECT_EQ(fleet->fireTimer, 0.5f);
  EXPECT_EQ(World.PlayerShip->position, Vec3(0, 0, 2000));
  EXPECT_EQ(fleet->position, Vec3(0, 0, 90500));
}

TEST_F(FrameStepTest, ABoltThatDestroysAShipRemovesItBeforeTheShipPassAndThePilots) {
  Ship* target = MakeFleetShip(Vec3(0, 0, 1000));
  target->mesh = plate.mesh;
  target->radius = 100.0f;
  target->hull = 30.0f;
  target->brain->mode = Inactive;
  Ship* hunter = MakeFleetShip(Vec3(50000, 0, 0));
  hunter->target = hunter->brain->target = target;
  Ship* spare = MakeFleetShip(Vec3(-50000, 0, 0));
  spare->brain->mode = Inactive;
  new Bolt(World.PlayerShip, Vec3(0, 0, 900));  // flies 150 units at dt 0.0075, through the plate
  StepSimulation(0.0075f);
  EXPECT_EQ(Frame.FrameStats.boltsUpdated, 1);
  EXPECT_EQ(Frame.FrameStats.LineObjectHits, 1);
  EXPECT_EQ(Frame.FrameStats.shipsUpdated, 3);
  EXPECT_EQ(World.BoltList.head, nullptr);
  EXPECT_EQ(World.ShipList.head->next, hunter);
  // The pilots run after the bolts: the hunter has a new target in the same frame.
  EXPECT_EQ(hunter->target, spare);
}

// Two bolts of one frame through the same two ships: the first destroys the nearer one,
// so the second, which would have hit that one first, hits the ship behind it, as a
// walk in list order finds. Each bolt is a slice of its own, on one thread and on four.
TEST_F(FrameStepTest, ABoltWhoseShipAnEarlierBoltDestroyedHitsTheNextOnItsWay) {
  for (const uint32_t threads : {1u, 4u}) {
    SetSliceThreads(threads);
    SetSmallestSlice(1);
    Ship* nearer = MakeFleetShip(Vec3(0, 0, 1000));
    Ship* behind = MakeFleetShip(Vec3(0, 0, 1020));
    for (Ship* ship : {nearer, behind}) {
      ship->mesh = plate.mesh;
      ship->radius = 100.0f;
      ship->brain->mode = Inactive;
    }
    nearer->hull = 30.0f;
    new Bolt(World.PlayerShip, Vec3(0, 0, 900));  // both fly 150 units at dt 0.0075, through both plates
    new Bolt(World.PlayerShip, Vec3(10, 0, 900));
    StepSimulation(0.0075f);
    SetSliceThreads(0);
    SetSmallestSlice(0);
    EXPECT_EQ(World.ShipList.head->next, behind) << threads << " threads";
    EXPECT_EQ(behind->hull, 70.0f) << threads << " threads";
    EXPECT_EQ(World.BoltList.head, nullptr) << threads << " threads";
    EXPECT_EQ(Frame.FrameStats.LineObjectTests, 2) << threads << " threads";
    EXPECT_EQ(Frame.FrameStats.LineObjectHits, 2) << threads << " threads";
    EXPECT_EQ(Frame.FrameStats.LineSphereTests, 4)
        << threads << " threads";  // the player's ship and the one hit, twice
    ResetWorld();
    World.PlayerShip = CreateShip();
  }
}

// The frame keeps the lists' order from one frame to the next: it takes in bolts
// appended between frames and walks the lists again after removals it did not make.
TEST_F(FrameStepTest, ListsChangedBetweenFramesAreWalkedAsTheyAre) {
  Ship* gone = MakeFleetShip(Vec3(0, 0, 90000));
  MakeFleetShip(Vec3(1000, 0, 90000));
  for (Ship* ship = World.ShipList.head; ship; ship = ship->next) ship->brain->mode = Inactive;
  new Bolt(World.PlayerShip, Vec3(0, 0, 0));
  StepSimulation(0.01f);
  EXPECT_EQ(Frame.FrameStats.boltsUpdated, 1);
  EXPECT_EQ(Frame.FrameStats.shipsUpdated, 3);

  Bolt* middle = new Bolt(World.PlayerShip, Vec3(0, 0, 0));
  new Bolt(World.PlayerShip, Vec3(0, 0, 0));
  StepSimulation(0.01f);
  EXPECT_EQ(Frame.FrameStats.boltsUpdated, 3);

  RemoveBolt(middle);
  delete middle;
  DestroyShip(gone);
  new Bolt(World.PlayerShip, Vec3(0, 0, 0));
  StepSimulation(0.01f);
  EXPECT_EQ(Frame.FrameStats.boltsUpdated, 3);
  EXPECT_EQ(Frame.FrameStats.shipsUpdated, 2);
  EXPECT_EQ(Frame.FrameStats.LineSphereTests, 3 * 2);
}

TEST_F(FrameStepTest, ExpiredAndSpentBoltsStillCount) {
  Bolt* old = new Bolt(World.PlayerShip, Vec3(0, 0, 0));
  old->age = 0.995f;
  new Bolt(World.PlayerShip, Vec3(0, 0, 0));
  StepSimulation(0.01f);
  ASSERT_EQ(Bolts().size(), 1u);
  EXPECT_NE(World.BoltList.head, old);
  EXPECT_EQ(Frame.FrameStats.boltsUpdated, 2);
  EXPECT_EQ(Frame.FrameStats.LineSphereTests, 1);  // the expired bolt is not tested
}

// The passes add to the counters one by one, so a count may pass 32 bits only in theory;
// it must still stop at the largest value rather than wrap.
TEST_F(FrameStepTest, TheObjectCountersStopAtTheirLargestValue) {
  MakeFleetShip(Vec3(0, 0, 5000));
  MakeFleetShip(Vec3(0, 0, 6000));
  new Bolt(World.PlayerShip, Vec3(0, 0, 500));
  new Bolt(World.PlayerShip, Vec3(0, 0, 700));
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  Frame.FrameStats.visibleObjects = kMax - 1;
  Frame.FrameStats.boltsUpdated = kMax - 1;
  Frame.FrameStats.shipsUpdated = kMax - 1;
  BoltPass(0.001f);  // two bolts in view
  ShipPass(0.001f);  // three ships, two of them in view
  EXPECT_EQ(Frame.FrameStats.visibleObjects, kMax);
  EXPECT_EQ(Frame.FrameStats.boltsUpdated, kMax);
  EXPECT_EQ(Frame.FrameStats.shipsUpdated, kMax);
}

TEST_F(FrameStepTest, APlayersBoltMovesInItsFrameAPilotsInTheNext) {
  const float dt = 0.01f;
  World.PlayerShip->fireTimer = 1.0f;
  Input.KeyState[DIK_LCONTROL] = 0x80;
  Ship* pilot = MakeFleetShip(Vec3(0, 0, 60000));
  pilot->target = pilot->brain->target = MakeFleetShip(Vec3(0, 0, 90000));  // dead ahead of it
  pilot->target->brain->mode = Inactive;
  pilot->fireTimer = 1.0f;
  pilot->speed = 1000.0f;
  StepSimulation(dt);
  const std::vector<Bolt*> bolts = Bolts();
  ASSERT_EQ(bolts.size(), 4u);
  // The player's pair, moved dt x 20000 = 200 along +z in this frame.
  EXPECT_EQ(bolts[0]->position, Vec3(60, -5, 300));
  EXPECT_EQ(bolts[1]->position, Vec3(-60, -5, 300));
  // The pilot's pair, at its guns as they were before the ship pass moved it.
  EXPECT_EQ(bolts[2]->position, Vec3(60, -5, 60100));
  EXPECT_EQ(bolts[3]->position, Vec3(-60, -5, 60100));
  EXPECT_EQ(pilot->position, Vec3(0, 0, 60010));
  Input.KeyState[DIK_LCONTROL] = 0;
  StepSimulation(dt);
  EXPECT_EQ(bolts[2]->position, Vec3(60, -5, 60300));
}

TEST_F(FrameStepTest, WithThePilotsOffTheFleetFliesStraightAndFiresNothing) {
  Frame.AiEnabled = 0;
  Ship* ship = MakeFleetShip(Vec3(0, 0, 0));
  ship->speed = 4000.0f;
  ship->fireTimer = 1.0f;
  Ship* close = MakeFleetShip(Vec3(300, 0, 1000));  // inside the break-away distance
  ship->target = ship->brain->target = close;
  Ship* lost = MakeFleetShip(Vec3(0, 3000, 0));  // no target: would re-acquire
  for (int i = 0; i < 10; ++i) StepSimulation(0.01f);
  EXPECT_EQ(ship->world.Row(2), Vec3(0, 0, 1));
  EXPECT_EQ(ship->position, Vec3(0, 0, 400));
  EXPECT_EQ(ship->brain->mode, Attack);
  EXPECT_EQ(lost->target, nullptr);
  EXPECT_EQ(World.BoltList.head, nullptr);
}

TEST_F(FrameStepTest, AZeroTimeStepMovesNothing) {
  World.PlayerShip->speed = 4000.0f;
  World.PlayerShip->fireTimer = 0.1f;
  Ship* ship = MakeFleetShip(Vec3(100, 200, 300));
  ship->speed = 4000.0f;
  ship->target = ship->brain->target = MakeFleetShip(Vec3(9000, 9000, 9000));
  Bolt* bolt = new Bolt(World.PlayerShip, Vec3(0, 0, 500));
  Input.KeyState[DIK_W] = Input.KeyState[DIK_A] = 0x80;
  const Mat4 shipWorld = ship->world, playerWorld = World.PlayerShip->world;
  StepSimulation(0.0f);
  EXPECT_EQ(ship->world, shipWorld);
  EXPECT_EQ(World.PlayerShip->world, playerWorld);
  EXPECT_EQ(bolt->position, Vec3(0, 0, 500));
  EXPECT_EQ(bolt->age, 0.0f);
  EXPECT_EQ(World.PlayerShip->fireTimer, 0.1f);
  EXPECT_EQ(ship->fireTimer, 0.0f);
}

TEST_F(FrameStepTest, ShipsAreTestedForViewAfterThePlayerMovedAndBeforeTheyMove) {
  World.PlayerShip->speed = 4000.0f;              // 400 units this frame
  Ship* passed = MakeFleetShip(Vec3(0, 0, 200));  // ahead before the player moves, behind after
  passed->brain->mode = Inactive;
  Ship* entering = MakeFleetShip(Vec3(0, 0, 350));  // behind the moved player until it moves itself
  entering->brain->mode = Inactive;
  entering->speed = 1000.0f;
  entering->visible = 1;
  StepSimulation(0.1f);
  EXPECT_EQ(passed->visible, 0);
  EXPECT_EQ(entering->visible, 0);
  EXPECT_EQ(World.PlayerShip->visible, 1);  // the first ship is always shown
  EXPECT_EQ(Frame.FrameStats.visibleObjects, 0);
}

TEST_F(FrameStepTest, BoltsAreTestedForViewBeforeTheyMove) {
  Bolt* bolt = new Bolt(World.PlayerShip, Vec3(0, 0, -150));  // behind: z + radius = -50
  StepSimulation(0.01f);                                      // then 200 ahead: in view, but too late
  EXPECT_EQ(bolt->visible, 0);
  StepSimulation(0.01f);
  EXPECT_EQ(bolt->visible, 1);
  EXPECT_EQ(Frame.FrameStats.visibleObjects, 1);
}

TEST_F(FrameStepTest, APlayerShipDestroyedByABoltIsLetGo) {
  World.PlayerShip->mesh = plate.mesh;
  World.PlayerShip->radius = 100.0f;
  World.PlayerShip->hull = 30.0f;
  Ship* fleet = MakeFleetShip(Vec3(0, 0, 50000));
  fleet->brain->mode = Inactive;
  Bolt* bolt = new Bolt(World.PlayerShip, Vec3(0, 0, 0));
  Place(bolt, Vec3(0, 0, -100));
  StepSimulation(0.0075f);
  EXPECT_EQ(World.PlayerShip, nullptr);
  EXPECT_EQ(World.ShipList.head, fleet);
  EXPECT_EQ(fleet->visible, 1);  // now the first ship
  EXPECT_EQ(Frame.FrameStats.shipsUpdated, 1);
}

TEST_F(FrameStepTest, UpdateFrameTicksTheTimerAndPutsTheCameraOnThePlayersShip) {
  FrameTimer timer;
  SceneObject camera, indicator;
  Objects.Timer = StartTimer(&timer);
  Objects.Camera = &camera;
  Objects.TargetIndicator = &indicator;
  World.PlayerShip->speed = 1.0f;
  RotateAboutAxis(World.PlayerShip, 0.5f, 0);
  const int64_t started = timer.previous;
  UpdateFrame();
  EXPECT_GE(timer.current, started);
  EXPECT_EQ(timer.previous, timer.current);
  EXPECT_EQ(camera.world, World.PlayerShip->world);
  EXPECT_EQ(camera.position, World.PlayerShip->position);
  EXPECT_EQ(Frame.FrameStats.shipsUpdated, 1);
}
