#include "sim/battle.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "app/config.h"
#include "d3dx/slices.h"
#include "render/visibility.h"
#include "sim/bolt_flight.h"
#include "sim/pilot_ai.h"
#include "sim/player_controls.h"
#include "sim/simulation_step.h"
#include "support/fleet_model.h"
#include "world/bolt.h"
#include "world/game_state.h"
#include "world/ship.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

// The frame's simulation step written as plain walks of the lists, every element
// taken whole before the next, as one thread goes through them: the oracle for the
// passes that work on slices.
void PlainPilots(float dt) {
  for (Ship* ship = World.ShipList.head; ship; ship = ship->next) {
    if (ship->aiControlled != 1) continue;
    PilotBrain* brain = ship->brain;
    if (brain->mode != Inactive) {
      if (!ship->target) {
        Ship* found = World.ShipList.head->next;
        if (found == ship) found = found->next;
        ship->target = brain->target = found;
        if (!found) brain->mode = Inactive;
      }
      if (ship->target) {
        const Vec3 d = ship->target->position - ship->position;
        const double d2 = double{d.x} * d.x + double{d.y} * d.y + double{d.z} * d.z;
        if (brain->mode == Attack && d2 < 4000000.0) brain->mode = BreakAway;
        if (brain->mode == BreakAway && d2 > 64000000.0) brain->mode = Attack;
      }
    }
    SteerPilot(brain, ship, dt);
  }
}

void ListWalkStep(float dt) {
  Frame.FrameStats = FrameStatsCounters{};
  HandlePlayerKeys(dt);
  for (Bolt* bolt = World.BoltList.head; bolt;) {
    Bolt* following = bolt->next;
    IsVisible(bolt);
    if (UpdateBolt(bolt, dt) == 1) World.PlayerShip = nullptr;
    ++Frame.FrameStats.boltsUpdated;
    bolt = following;
  }
  if (Frame.AiEnabled) PlainPilots(dt);
  for (Ship* ship = World.ShipList.head; ship; ship = ship->next) {
    IsVisible(ship);
    ship->fireTimer += dt;
    AdvanceShip(ship, dt);
    ++Frame.FrameStats.shipsUpdated;
  }
  if (World.ShipList.head) World.ShipList.head->visible = 1;
}

int CountFleet() {
  int n = 0;
  for (const Ship* s = World.ShipList.head; s; s = s->next) n += s->aiControlled;
  return n;
}

}  // namespace

class BattleTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!fleet.Loaded()) GTEST_SKIP() << "no fleet model to fight with";
  }
  LoadedFleetModel fleet;
};

TEST_F(BattleTest, TheSameSeedGivesTheSameBattle) {
  const BattleSummary first = RunBattle(200, 2024, &fleet.model, 1000, kDt);
  const BattleSummary second = RunBattle(200, 2024, &fleet.model, 1000, kDt);
  const BattleSummary other = RunBattle(200, 2025, &fleet.model, 1000, kDt);
  EXPECT_EQ(first.hash, second.hash);
  EXPECT_EQ(first.fleetShipsLeft, second.fleetShipsLeft);
  EXPECT_EQ(first.boltsLeft, second.boltsLeft);
  EXPECT_EQ(first.lineSphereTests, second.lineSphereTests);
  EXPECT_EQ(first.lineObjectHits, second.lineObjectHits);
  EXPECT_GT(first.lineSphereTests, 0);
  EXPECT_NE(first.hash, other.hash);
}

TEST_F(BattleTest, ALongBattleDestroysShipsAndKeepsEverythingFinite) {
  SceneObject otherModel;  // the settings are neither read nor changed by the battle
  Settings.ShipCount = 3;
  Objects.FleetModel = &otherModel;
  BuildBattle(200, 77, &fleet.model);
  EXPECT_EQ(Settings.ShipCount, 3);
  EXPECT_EQ(Objects.FleetModel, &otherModel);
  ASSERT_NE(World.PlayerShip, nullptr);
  EXPECT_EQ(World.PlayerShip->id, 1);
  EXPECT_EQ(World.ShipList.tail->id, 201);

  BattleSummary summary;
  summary.fleetShipsAtStart = 200;
  RunBattleFrames(10000, kDt, &summary);

  int fleetLeft = 0;
  std::set<const Ship*> alive;
  for (const Ship* s = World.ShipList.head; s; s = s->next) alive.insert(s);
  for (const Ship* s = World.ShipList.head; s; s = s->next) {
    fleetLeft += s->aiControlled;
    EXPECT_TRUE(s->hull > 0.0f) << s->id;
    // No target names a destroyed ship.
    EXPECT_TRUE(!s->target || alive.count(s->target)) << s->id;
    EXPECT_TRUE(!s->brain->target || alive.count(s->brain->target)) << s->id;
  }
  int boltsLeft = 0;
  for (const Bolt* b = World.BoltList.head; b; b = b->next) {
    ++boltsLeft;
    EXPECT_LE(b->age, b->lifetime);
  }
  EXPECT_EQ(summary.frames, 10000);
  EXPECT_TRUE(summary.allFinite);
  EXPECT_LT(fleetLeft, 200) << "ships are destroyed";
  EXPECT_GT(summary.lineObjectHits, 0);
  EXPECT_GE(summary.lineObjectTests, summary.lineObjectHits);
  EXPECT_GT(summary.lineSphereTests, summary.lineObjectTests);
  // Every ship fires at most once in 0.3 s and a bolt lives 1 s: the bolts do not pile up.
  EXPECT_GT(summary.mostBoltsInFlight, 0);
  EXPECT_LE(summary.mostBoltsInFlight, 201 * 2 * 4);
  EXPECT_LE(boltsLeft, 201 * 2 * 4);
  // The player's ship has no hit model and lives on.
  ASSERT_EQ(World.ShipList.head, World.PlayerShip);
  EXPECT_EQ(World.PlayerShip->hull, 65000.0f);
}

struct ThreadCase {
  const char* name;
  int32_t ships;
  uint32_t seed;
  float fleetHull;  // below a bolt's damage every hit destroys, so large fleets lose ships early
  int frames;
  int walkFrames;          // on one thread against the plain walk, which costs ships x bolts a frame
  uint32_t smallestSlice;  // 0: as the game cuts; else small fleets too go to every thread
  uint64_t recordedHash;   // 0: none written down
};

struct RecordedBattle {
  std::vector<FrameStatsCounters> frames;
  uint64_t hash = 0;  // after the last frame
  int fleetLeft = 0;
};

RecordedBattle Fight(const ThreadCase& c, SceneObject* model, int frames, void (*step)(float)) {
  BuildBattle(c.ships, c.seed, model);
  for (Ship* s = World.ShipList.head; s; s = s->next)
    if (s->aiControlled) s->hull = c.fleetHull;
  RecordedBattle battle;
  for (int i = 0; i < frames; ++i) {
    step(kDt);
    battle.frames.push_back(Frame.FrameStats);
  }
  battle.hash = HashWorld();
  battle.fleetLeft = CountFleet();
  ResetWorld();
  return battle;
}

// The first frame whose counters differ, or -1.
int FirstDifferentFrame(const RecordedBattle& a, const RecordedBattle& b, size_t frames) {
  for (size_t i = 0; i < frames; ++i) {
    const FrameStatsCounters &x = a.frames[i], &y = b.frames[i];
    if (x.visibleObjects != y.visibleObjects || x.shipsUpdated != y.shipsUpdated || x.boltsUpdated != y.boltsUpdated ||
        x.LineSphereTests != y.LineSphereTests || x.LineObjectTests != y.LineObjectTests ||
        x.LineObjectHits != y.LineObjectHits)
      return static_cast<int>(i);
  }
  return -1;
}

class SameBattleOnAnyThreads : public BattleTest, public testing::WithParamInterface<ThreadCase> {
 protected:
  void TearDown() override {
    SetSliceThreads(0);
    SetSmallestSlice(0);
  }
};

// The one-thread run against the plain walk: the counters of every frame and the hash
// of the whole world (ids, poses, hulls, timers, modes, targets, and every bolt in list
// order).
TEST_P(SameBattleOnAnyThreads, OnOneThreadAsThePlainWalk) {
  const ThreadCase& c = GetParam();
  SetSliceThreads(1);
  const RecordedBattle one = Fight(c, &fleet.model, c.walkFrames, StepSimulation);
  const RecordedBattle walked = Fight(c, &fleet.model, c.walkFrames, ListWalkStep);
  EXPECT_EQ(FirstDifferentFrame(walked, one, c.walkFrames), -1);
  EXPECT_EQ(walked.hash, one.hash);
  EXPECT_EQ(walked.fleetLeft, one.fleetLeft);
  EXPECT_LT(walked.fleetLeft, c.ships - 1) << "too few ships were destroyed: the comparison proves little";
}

// Every thread count, with the case's slices, against the one-thread run cut as the
// game cuts.
TEST_P(SameBattleOnAnyThreads, OnEveryThreadCount) {
  const ThreadCase& c = GetParam();
  SetSliceThreads(1);
  const RecordedBattle one = Fight(c, &fleet.model, c.frames, StepSimulation);
  EXPECT_LT(one.fleetLeft, c.ships - 1) << "too few ships were destroyed: the comparison proves little";
  if (c.recordedHash != 0) {
    EXPECT_EQ(one.hash, c.recordedHash) << std::hex << one.hash;
  }
  for (const uint32_t threads : {1u, 2u, 3u, 4u, 8u}) {
    SetSliceThreads(threads);
    SetSmallestSlice(c.smallestSlice);
    const RecordedBattle many = Fight(c, &fleet.model, c.frames, StepSimulation);
    SetSmallestSlice(0);
    EXPECT_EQ(FirstDifferentFrame(one, many, c.frames), -1) << threads << " threads";
    EXPECT_EQ(many.hash, one.hash) << threads << " threads";
    EXPECT_EQ(many.fleetLeft, one.fleetLeft) << threads << " threads";
  }
}

INSTANTIATE_TEST_SUITE_P(Battle, SameBattleOnAnyThreads,
                         testing::Values(
                             // The fixed battle below, its 201 ships and their bolts in slices of 8.
                             ThreadCase{"Fixed", 200, 1234, 100.0f, 3600, 1500, 8, 0x628b182e1d03515dull},
                             ThreadCase{"2000Ships", 2000, 31, 30.0f, 130, 130, 64, 0},
                             ThreadCase{"20000Ships", 20000, 31, 30.0f, 90, 32, 0, 0}),
                         [](const testing::TestParamInfo<ThreadCase>& info) { return info.param.name; });

// A fixed battle on the project's own fleet model whose outcome is written down: any
// change to what the simulation computes (not only between its two bolt passes) shows
// here. A deliberate change of results updates these numbers in the same commit.
TEST(Battle, AFixedBattleEndsInTheRecordedWorld) {
  SceneObject falc;
  LoadModel(&falc, SourceFile("assets/falc.x").string().c_str());
  ASSERT_NE(falc.mesh, nullptr) << "assets/falc.x did not load";
  const BattleSummary summary = RunBattle(200, 1234, &falc, 3600, kDt);
  ReleaseModel(&falc);
  EXPECT_EQ(summary.fleetShipsLeft, 153);
  EXPECT_EQ(summary.boltsLeft, 616);
  EXPECT_EQ(summary.lineObjectHits, 339);
  EXPECT_EQ(summary.hash, 0x628b182e1d03515dull) << std::hex << summary.hash;
}

TEST(Battle, ShipsWithoutAModelAreNeverHit) {
  const BattleSummary summary = RunBattle(50, 3, nullptr, 600, kDt);
  EXPECT_EQ(summary.fleetShipsLeft, 50);
  EXPECT_EQ(summary.lineObjectHits, 0);
  EXPECT_GT(summary.boltsUpdated, 0);
  EXPECT_TRUE(summary.allFinite);
}

// The check runs in the frame's slices: a position that is not a number, in the last
// slice of the ships or of the bolts, must still be found.
TEST(Battle, APositionThatIsNotANumberIsFoundInAnySlice) {
  enum Broken { Nothing, LastShip, LastBolt };
  SetSliceThreads(4);
  for (const Broken broken : {Nothing, LastShip, LastBolt}) {
    BuildBattle(3000, 7, nullptr);
    BattleSummary summary = StartBattleSummary();
    RunBattleFrames(30, kDt, &summary);
    ASSERT_TRUE(summary.allFinite);
    ASSERT_NE(World.BoltList.tail, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    if (broken == LastShip) World.ShipList.tail->position.y = nan;
    if (broken == LastBolt) World.BoltList.tail->position.z = nan;
    CountBattleFrame(&summary);
    EXPECT_EQ(summary.allFinite, broken == Nothing) << broken;
    ResetWorld();
  }
  SetSliceThreads(0);
}

TEST_F(BattleTest, RunBattleLeavesAnEmptyWorld) {
  RunBattle(20, 5, &fleet.model, 100, kDt);
  EXPECT_EQ(World.ShipList.head, nullptr);
  EXPECT_EQ(World.BoltList.head, nullptr);
  EXPECT_EQ(World.PlayerShip, nullptr);
  EXPECT_EQ(World.NextShipId, 1);
}
