#include "sim/battle.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/config.h"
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

// The frame's simulation step with the bolt pass written as the plain walk of the ship
// list for every bolt: the oracle for the packed bolt pass.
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
  if (Frame.AiEnabled) UpdatePilots(dt);
  ShipPass(dt);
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

struct WalkCase {
  int32_t ships;
  int frames;       // enough for ships to be destroyed; the walk costs ships x bolts a frame
  float fleetHull;  // below a bolt's damage every hit destroys, so large fleets lose ships early
};

// The battle of the case, with the fleet's hulls as it asks.
void BuildWalkBattle(const WalkCase& c, SceneObject* model) {
  BuildBattle(c.ships, 31, model);
  for (Ship* s = World.ShipList.head; s; s = s->next)
    if (s->aiControlled) s->hull = c.fleetHull;
}

class BoltPassAgainstTheWalk : public BattleTest, public testing::WithParamInterface<WalkCase> {};

TEST_P(BoltPassAgainstTheWalk, MeetsTheShipsAsTheListWalkDoes) {
  const WalkCase& c = GetParam();
  std::vector<FrameStatsCounters> walked;
  BuildWalkBattle(c, &fleet.model);
  for (int i = 0; i < c.frames; ++i) {
    ListWalkStep(kDt);
    walked.push_back(Frame.FrameStats);
  }
  const uint64_t walkedHash = HashWorld();
  const int walkedFleet = CountFleet();

  BuildWalkBattle(c, &fleet.model);
  for (int i = 0; i < c.frames; ++i) {
    StepSimulation(kDt);
    ASSERT_EQ(Frame.FrameStats.LineSphereTests, walked[i].LineSphereTests) << "frame " << i;
    ASSERT_EQ(Frame.FrameStats.LineObjectTests, walked[i].LineObjectTests) << "frame " << i;
    ASSERT_EQ(Frame.FrameStats.LineObjectHits, walked[i].LineObjectHits) << "frame " << i;
    ASSERT_EQ(Frame.FrameStats.boltsUpdated, walked[i].boltsUpdated) << "frame " << i;
    ASSERT_EQ(Frame.FrameStats.shipsUpdated, walked[i].shipsUpdated) << "frame " << i;
    ASSERT_EQ(Frame.FrameStats.visibleObjects, walked[i].visibleObjects) << "frame " << i;
  }
  EXPECT_EQ(HashWorld(), walkedHash);
  EXPECT_EQ(CountFleet(), walkedFleet);
  EXPECT_LT(walkedFleet, c.ships - 1) << "too few ships were destroyed: the comparison proves little";
}

INSTANTIATE_TEST_SUITE_P(Battle, BoltPassAgainstTheWalk,
                         testing::Values(WalkCase{200, 1500, 100.0f}, WalkCase{2000, 130, 30.0f},
                                         WalkCase{20000, 32, 30.0f}),
                         [](const testing::TestParamInfo<WalkCase>& info) {
                           return std::to_string(info.param.ships) + "Ships";
                         });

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

TEST_F(BattleTest, RunBattleLeavesAnEmptyWorld) {
  RunBattle(20, 5, &fleet.model, 100, kDt);
  EXPECT_EQ(World.ShipList.head, nullptr);
  EXPECT_EQ(World.BoltList.head, nullptr);
  EXPECT_EQ(World.PlayerShip, nullptr);
  EXPECT_EQ(World.NextShipId, 1);
}
