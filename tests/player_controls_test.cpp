#include "sim/player_controls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "app/frame_timer.h"
#include "app/keyboard.h"
#include "platform/win32.h"
#include "support/world_fixture.h"
#include "world/bolt.h"

namespace {

constexpr float kDt = 0.02f;

void HoldKeys(std::initializer_list<BYTE> keys) {
  std::memset(Input.KeyState, 0, sizeof Input.KeyState);
  for (BYTE key : keys) Input.KeyState[key] = 0x80;
}

bool QuitPosted() {
  MSG msg{};
  while (TakeQueuedMessage(&msg))
    if (msg.message == WM_QUIT) return true;
  return false;
}

}  // namespace

class PlayerControlsTest : public WorldTest {};

struct ToggleCase {
  const char* name;
  int framesHeld;
  int32_t expected;
};

class AiToggle : public PlayerControlsTest, public testing::WithParamInterface<ToggleCase> {};

TEST_P(AiToggle, FlipsInEveryFrameTheKeyIsDown) {
  MakeShips(1);
  HoldKeys({DIK_K});
  for (int i = 0; i < GetParam().framesHeld; ++i) HandlePlayerKeys(kDt);
  HoldKeys({});
  HandlePlayerKeys(kDt);
  EXPECT_EQ(Frame.AiEnabled, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Controls, AiToggle,
                         testing::Values(ToggleCase{"OneFrameTurnsOff", 1, 0}, ToggleCase{"TwoFramesTurnBackOn", 2, 1},
                                         ToggleCase{"ThreeFramesEndOff", 3, 0}),
                         [](const testing::TestParamInfo<ToggleCase>& info) { return info.param.name; });

struct ThrottleCase {
  const char* name;
  float speed;
  std::vector<BYTE> keys;
  float expected;
};

class Throttle : public PlayerControlsTest, public testing::WithParamInterface<ThrottleCase> {};

TEST_P(Throttle, StepsTwoHundredPerFrameWithinItsLimits) {
  const ThrottleCase& c = GetParam();
  MakeShips(0);
  World.PlayerShip->speed = c.speed;
  std::memset(Input.KeyState, 0, sizeof Input.KeyState);
  for (BYTE key : c.keys) Input.KeyState[key] = 0x80;
  HandlePlayerKeys(kDt);
  EXPECT_EQ(World.PlayerShip->speed, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Controls, Throttle,
                         testing::Values(ThrottleCase{"ShiftFrom100", 100, {DIK_LSHIFT}, 0},
                                         ThrottleCase{"ShiftFrom1000", 1000, {DIK_LSHIFT}, 800},
                                         ThrottleCase{"TabAt4000", 4000, {DIK_TAB}, 4000},
                                         ThrottleCase{"TabFrom3900", 3900, {DIK_TAB}, 4000},
                                         ThrottleCase{"TabFrom0", 0, {DIK_TAB}, 200},
                                         ThrottleCase{"BothFrom200", 200, {DIK_LSHIFT, DIK_TAB}, 200},
                                         ThrottleCase{"BothFrom1000", 1000, {DIK_LSHIFT, DIK_TAB}, 1000},
                                         ThrottleCase{"BothFrom100", 100, {DIK_LSHIFT, DIK_TAB}, 200},
                                         ThrottleCase{"BothAt4000", 4000, {DIK_LSHIFT, DIK_TAB}, 4000}),
                         [](const testing::TestParamInfo<ThrottleCase>& info) { return info.param.name; });

TEST_F(PlayerControlsTest, StopStopsEveryShipBeforeTheThrottle) {
  std::vector<Ship*> ships = MakeShips(3);
  for (Ship* s : ships) s->speed = 4000.0f;
  HoldKeys({DIK_M, DIK_TAB});
  HandlePlayerKeys(kDt);
  EXPECT_EQ(World.PlayerShip->speed, 200.0f);
  for (size_t i = 1; i < ships.size(); ++i) EXPECT_EQ(ships[i]->speed, 0.0f);
}

struct TurnCase {
  const char* name;
  std::vector<BYTE> keys;
  std::vector<std::pair<float, int>> turns;  // angle and axis, in the order they must be made
};

class PlayerTurns : public PlayerControlsTest, public testing::WithParamInterface<TurnCase> {};

TEST_P(PlayerTurns, RotateAboutTheOwnAxesInKeyOrder) {
  const TurnCase& c = GetParam();
  MakeShips(0);
  RotateAboutAxis(World.PlayerShip, 0.3f, 1);  // start from a turned pose
  World.PlayerShip->position = Vec3(5, 6, 7);
  SceneObject expected;
  expected.world = World.PlayerShip->world;
  expected.position = World.PlayerShip->position;
  for (const auto& [angle, axis] : c.turns) RotateAboutAxis(&expected, angle, axis);
  std::memset(Input.KeyState, 0, sizeof Input.KeyState);
  for (BYTE key : c.keys) Input.KeyState[key] = 0x80;
  HandlePlayerKeys(kDt);
  EXPECT_EQ(World.PlayerShip->world, expected.world);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, PlayerTurns,
    testing::Values(TurnCase{"RollA", {DIK_A}, {{2 * kDt, 2}}}, TurnCase{"RollD", {DIK_D}, {{-2 * kDt, 2}}},
                    TurnCase{"PitchW", {DIK_W}, {{kDt, 0}}}, TurnCase{"PitchS", {DIK_S}, {{-kDt, 0}}},
                    TurnCase{"RollBoth", {DIK_A, DIK_D}, {{2 * kDt, 2}, {-2 * kDt, 2}}},
                    TurnCase{"PitchBoth", {DIK_W, DIK_S}, {{kDt, 0}, {-kDt, 0}}},
                    TurnCase{"All", {DIK_S, DIK_D, DIK_W, DIK_A}, {{2 * kDt, 2}, {-2 * kDt, 2}, {kDt, 0}, {-kDt, 0}}}),
    [](const testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

TEST_F(PlayerControlsTest, TurnEffectsAreRollRightRisingAndNoseDownForAAndW) {
  MakeShips(0);
  HoldKeys({DIK_A});
  HandlePlayerKeys(0.1f);
  EXPECT_GT(World.PlayerShip->world.Row(0).y, 0.1f);
  ResetWorld();
  MakeShips(0);
  HoldKeys({DIK_W});
  HandlePlayerKeys(0.1f);
  EXPECT_LT(World.PlayerShip->world.Row(2).y, -0.05f);
}

TEST_F(PlayerControlsTest, TargetKeyCyclesOncePerPressThroughTheFleet) {
  std::vector<Ship*> ships = MakeShips(3);
  ships[0]->brain->target = ships[3];
  HoldKeys({DIK_T});
  HandlePlayerKeys(kDt);
  EXPECT_EQ(World.PlayerShip->target, ships[1]);  // no target: the second ship of the list
  HandlePlayerKeys(kDt);
  HandlePlayerKeys(kDt);
  EXPECT_EQ(World.PlayerShip->target, ships[1]);  // held: once
  const std::vector<Ship*> expected = {ships[2], ships[3], ships[1], ships[2]};
  for (Ship* next : expected) {
    HoldKeys({});
    HandlePlayerKeys(kDt);
    EXPECT_EQ(Frame.TargetKeyLatch, 0);
    HoldKeys({DIK_T});
    HandlePlayerKeys(kDt);
    EXPECT_EQ(World.PlayerShip->target, next);
    EXPECT_EQ(Frame.TargetKeyLatch, 1);
  }
  EXPECT_EQ(ships[0]->brain->target, ships[3]);  // the brain is left alone
}

TEST_F(PlayerControlsTest, TargetKeyWithOnlyThePlayersShipLeavesNoTarget) {
  MakeShips(0);
  HoldKeys({DIK_T});
  HandlePlayerKeys(kDt);
  EXPECT_EQ(World.PlayerShip->target, nullptr);
  EXPECT_EQ(Frame.TargetKeyLatch, 1);
}

TEST_F(PlayerControlsTest, FireKeyFiresWheneverTheTimerIsReady) {
  MakeShips(0);
  HoldKeys({DIK_LCONTROL});
  World.PlayerShip->fireTimer = 0.2f;
  HandlePlayerKeys(kDt);
  EXPECT_EQ(CountBolts(), 0);
  World.PlayerShip->fireTimer = 0.31f;
  HandlePlayerKeys(kDt);
  EXPECT_EQ(CountBolts(), 2);
  EXPECT_EQ(World.PlayerShip->fireTimer, 0.0f);
  HandlePlayerKeys(kDt);
  EXPECT_EQ(CountBolts(), 2);
}

TEST_F(PlayerControlsTest, EscapePostsTheQuitMessage) {
  MakeShips(0);
  HandlePlayerKeys(kDt);
  EXPECT_FALSE(QuitPosted());
  HoldKeys({DIK_ESCAPE});
  HandlePlayerKeys(kDt);
  EXPECT_TRUE(QuitPosted());
}

TEST_F(PlayerControlsTest, WithoutAPlayerShipOnlyTheGlobalKeysAct) {
  std::vector<Ship*> ships = MakeShips(2);
  Ship* formerPlayer = World.PlayerShip;
  World.PlayerShip = nullptr;
  for (Ship* s : ships) s->speed = 1000.0f;
  formerPlayer->fireTimer = 1.0f;
  HoldKeys({DIK_ESCAPE, DIK_K, DIK_M, DIK_LSHIFT, DIK_TAB, DIK_A, DIK_D, DIK_W, DIK_S, DIK_T, DIK_LCONTROL});
  HandlePlayerKeys(kDt);
  EXPECT_TRUE(QuitPosted());
  EXPECT_EQ(Frame.AiEnabled, 0);
  for (Ship* s : ships) EXPECT_EQ(s->speed, 0.0f);
  EXPECT_EQ(formerPlayer->world, IdentityMatrix());
  EXPECT_EQ(formerPlayer->target, nullptr);
  EXPECT_EQ(Frame.TargetKeyLatch, 0);
  EXPECT_EQ(CountBolts(), 0);
}

TEST_F(PlayerControlsTest, WithoutAFrameTimerTheFrameTakesNoTime) {
  ASSERT_EQ(Objects.Timer, nullptr);
  MakeShips(0);
  HoldKeys({DIK_A, DIK_W});
  HandlePlayerKeys();
  EXPECT_EQ(World.PlayerShip->world, IdentityMatrix());
}
