/*
 * Checks how one call of HandlePlayerKeys turns the key state and the controller snapshot into
 * changes of the ships, the bolts, the frame flags and the message queue. A typical test builds
 * ships with MakeShips, writes Input.KeyState or Input.Controller.state, and calls the handler
 * once per simulated frame. The input stays as written until the test changes it, so a repeated
 * call means the key is still held. Latches in Frame carry over between calls, so a second press
 * needs a released frame in between. The later tests set a controller beside the keys and check
 * how the two combine.
 */
#include "sim/player_controls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "app/frame_timer.h"
#include "app/keyboard.h"
#include "platform/win32.h"
#include "support/scene_fixture.h"
#include "support/world_fixture.h"
#include "world/bolt.h"

namespace {

constexpr float kDt = 0.02f;

// The whole table is cleared first, so the listed keys are the only ones down and an empty list
// releases everything. 0x80 is the high bit, with which DirectInput marks a key as down.
void HoldKeys(std::initializer_list<BYTE> keys) {
  std::memset(Input.KeyState, 0, sizeof Input.KeyState);
  for (BYTE key : keys) Input.KeyState[key] = 0x80;
}

// Takes messages off the queue until it meets WM_QUIT, so a quit is reported once and the messages
// ahead of it are dropped. An empty queue gives false.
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

// K has no latch. AiEnabled starts at 1, so three held frames take it through 0 and 1 to 0. The
// last frame, with the key up, shows that letting go does not flip it again.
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

// One starting speed, the keys held for a single frame and the exact speed that must result.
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
  // The keys come in a vector, from which HoldKeys' initializer_list cannot be made, so its two
  // steps are repeated here.
  std::memset(Input.KeyState, 0, sizeof Input.KeyState);
  for (BYTE key : c.keys) Input.KeyState[key] = 0x80;
  HandlePlayerKeys(kDt);
  EXPECT_EQ(World.PlayerShip->speed, c.expected);
}

// Speed moves by 200 and stays within 0 and 4000. The cases with both keys fix the order, Shift
// before Tab: from 100, Shift stops at 0 and Tab then gives 200, while the other order would go to
// 300 and back to 100. At 4000 the same order gives 3800 and then 4000, where Tab first would end
// at 3800.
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

// M has to act before Tab: the player's 4000 drops to 0 and then gains 200. In the other order the
// ship would end at 0. The player's ship is ships[0], so the loop over the rest starts at 1.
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

// The expected pose is built with the same RotateAboutAxis calls and compared exactly, so the
// order of the turns counts, and opposite keys must make both of their turns. The turned starting
// pose keeps the ship's own axes apart from the world's.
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

// Roll is about axis 2 at 2 radians a second, pitch about axis 0 at 1, so a frame of 0.02 s rolls
// by 0.04 and pitches by 0.02. "All" lists its keys in a different order from its turns: the
// handler's order is A, D, W, S, whatever the order in which the keys are given.
INSTANTIATE_TEST_SUITE_P(
    Controls, PlayerTurns,
    testing::Values(TurnCase{"RollA", {DIK_A}, {{2 * kDt, 2}}}, TurnCase{"RollD", {DIK_D}, {{-2 * kDt, 2}}},
                    TurnCase{"PitchW", {DIK_W}, {{kDt, 0}}}, TurnCase{"PitchS", {DIK_S}, {{-kDt, 0}}},
                    TurnCase{"RollBoth", {DIK_A, DIK_D}, {{2 * kDt, 2}, {-2 * kDt, 2}}},
                    TurnCase{"PitchBoth", {DIK_W, DIK_S}, {{kDt, 0}, {-kDt, 0}}},
                    TurnCase{"All", {DIK_S, DIK_D, DIK_W, DIK_A}, {{2 * kDt, 2}, {-2 * kDt, 2}, {kDt, 0}, {-kDt, 0}}}),
    [](const testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

// PlayerTurns takes its expected pose from RotateAboutAxis and so cannot notice a wrong sign in
// it; here the direction is read from the matrix itself. In 0.1 s A rolls by 0.2 radians, which
// lifts the right axis in row 0 to about 0.199, and W pitches by 0.1, which brings the nose in row
// 2 to about -0.1.
TEST_F(PlayerControlsTest, TurnEffectsAreRollRightRisingAndNoseDownForAAndW) {
  MakeShips(0);
  HoldKeys({DIK_A});
  HandlePlayerKeys(0.1f);
  EXPECT_GT(World.PlayerShip->world.Row(0).y, 0.1f);
  // W needs a fresh, level ship, or the roll from A would still be in the matrix.
  ResetWorld();
  MakeShips(0);
  HoldKeys({DIK_W});
  HandlePlayerKeys(0.1f);
  EXPECT_LT(World.PlayerShip->world.Row(2).y, -0.05f);
}

TEST_F(PlayerControlsTest, TargetKeyCyclesOncePerPressThroughTheFleet) {
  std::vector<Ship*> ships = MakeShips(3);
  // A target that the key would not choose first, so that a change to the brain would show at the
  // end.
  ships[0]->brain->target = ships[3];
  HoldKeys({DIK_T});
  HandlePlayerKeys(kDt);
  EXPECT_EQ(World.PlayerShip->target, ships[1]);  // no target: the second ship of the list
  HandlePlayerKeys(kDt);
  HandlePlayerKeys(kDt);
  EXPECT_EQ(World.PlayerShip->target, ships[1]);  // held: once
  // After the last ship the cycle goes back to ships[1], passing over the player's own ship at
  // index 0.
  const std::vector<Ship*> expected = {ships[2], ships[3], ships[1], ships[2]};
  for (Ship* next : expected) {
    // A frame with the key up clears the latch; without it the next press would count as the same
    // one.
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
  // The latch is set by the press itself, even when there is no ship to choose.
  EXPECT_EQ(Frame.TargetKeyLatch, 1);
}

// The key is held throughout: a frame refused at 0.2 does not use up the press, and the volley
// follows as soon as the timer allows it. A volley is two bolts and sets the timer back to 0,
// which holds off the next frame.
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

// Escape, K and M work without a player's ship; the other keys held here need one. The former
// player is still among the ships, so M stops it too, and a speed of 0 also shows that Tab added
// nothing afterwards.
TEST_F(PlayerControlsTest, WithoutAPlayerShipOnlyTheGlobalKeysAct) {
  std::vector<Ship*> ships = MakeShips(2);
  Ship* formerPlayer = World.PlayerShip;
  World.PlayerShip = nullptr;
  for (Ship* s : ships) s->speed = 1000.0f;
  // Well past the 0.31 that is enough to fire, so the timer cannot be the reason that no bolt
  // appears.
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

// The call without an argument takes its time step from Objects.Timer. With none there the step is
// zero, so the held keys turn by an angle of 0 and the matrix stays exactly the identity.
TEST_F(PlayerControlsTest, WithoutAFrameTimerTheFrameTakesNoTime) {
  ASSERT_EQ(Objects.Timer, nullptr);
  MakeShips(0);
  HoldKeys({DIK_A, DIK_W});
  HandlePlayerKeys();
  EXPECT_EQ(World.PlayerShip->world, IdentityMatrix());
}

// --- A game controller beside the keys: its snapshot is set here as the device would
// leave it, and the keys' controls stay as they are.

namespace {

// Half-way from the dead zone's edge to the end of a stick's travel.
constexpr float kHalfPast = 0.575f;

// Replaces the whole snapshot, so triggers go back to rest and buttons not passed are released; a
// test that wants triggers must set them afterwards. The keys are left as they are.
void HoldPad(float stickX, float stickY, uint32_t buttons = 0) {
  Input.Controller.state = ControllerState{};
  Input.Controller.state.kind = ControllerKind::kPad;
  Input.Controller.state.stickX = stickX;
  Input.Controller.state.stickY = stickY;
  Input.Controller.state.buttons = buttons;
}

}  // namespace

struct MixedTurnCase {
  const char* name;
  std::vector<BYTE> keys;
  float stickX, stickY;
  std::vector<std::pair<float, int>> turns;  // as the keys alone would make them, in order
};

class GamepadWithKeys : public PlayerControlsTest, public testing::WithParamInterface<MixedTurnCase> {};

// The stick's turn comes after the keys' turn about the same axis, and the two are
// held to the keys' rate together; a fraction of a rate may be a rounding off.
TEST_P(GamepadWithKeys, TurnsAddUpToTheKeysRateAtMost) {
  const MixedTurnCase& c = GetParam();
  MakeShips(0);
  RotateAboutAxis(World.PlayerShip, 0.3f, 1);
  SceneObject expected;
  expected.world = World.PlayerShip->world;
  for (const auto& [angle, axis] : c.turns) RotateAboutAxis(&expected, angle, axis);
  HoldKeys({});
  for (BYTE key : c.keys) Input.KeyState[key] = 0x80;
  HoldPad(c.stickX, c.stickY);
  HandlePlayerKeys(kDt);
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      EXPECT_NEAR(World.PlayerShip->world.m[row][column], expected.world.m[row][column], 1e-6f) << row << "," << column;
}

// Negative stickY is forward. With the dead zone ending at 0.15, kHalfPast is (0.15 + 1) / 2 and
// gives half a rate, while 0.1 gives nothing. W with the stick fully forward has already reached
// the pitch rate, so the stick adds 0; S with half forward leaves -0.02 + 0.01 = -0.01 radians.
INSTANTIATE_TEST_SUITE_P(
    Controls, GamepadWithKeys,
    testing::Values(MixedTurnCase{"AtRestLeavesTheKeysAlone", {DIK_S, DIK_D}, 0.1f, -0.1f, {{-2 * kDt, 2}, {-kDt, 0}}},
                    MixedTurnCase{"ForwardHalfPastPitchesHalfWsRate", {}, 0, -kHalfPast, {{0.5f * kDt, 0}}},
                    MixedTurnCase{"RightHalfPastRollsHalfDsRate", {}, kHalfPast, 0, {{-kDt, 2}}},
                    MixedTurnCase{"ForwardWithWAddsNothing", {DIK_W}, 0, -1.0f, {{kDt, 0}, {0.0f, 0}}},
                    MixedTurnCase{
                        "ForwardHalfWithSLeavesHalfOfSs", {DIK_S}, 0, -kHalfPast, {{-kDt, 0}, {0.5f * kDt, 0}}},
                    MixedTurnCase{"LeftWithDCancelsAsAAndDDo", {DIK_D}, -1.0f, 0, {{-2 * kDt, 2}, {2 * kDt, 2}}}),
    [](const testing::TestParamInfo<MixedTurnCase>& info) { return info.param.name; });

struct MixedThrottleCase {
  const char* name;
  float speed;
  std::vector<BYTE> keys;
  float leftTrigger, rightTrigger;
  float expected;
};

class GamepadThrottle : public PlayerControlsTest, public testing::WithParamInterface<MixedThrottleCase> {};

TEST_P(GamepadThrottle, TriggersAddToTheKeysStepHeldToTwoHundred) {
  const MixedThrottleCase& c = GetParam();
  MakeShips(0);
  World.PlayerShip->speed = c.speed;
  HoldKeys({});
  for (BYTE key : c.keys) Input.KeyState[key] = 0x80;
  HoldPad(0, 0);
  // These come after HoldPad, which would reset them.
  Input.Controller.state.leftTrigger = c.leftTrigger;
  Input.Controller.state.rightTrigger = c.rightTrigger;
  HandlePlayerKeys(kDt);
  EXPECT_FLOAT_EQ(World.PlayerShip->speed, c.expected);
}

// The triggers' share is added to the keys' step and the sum is held to 200 either way: Tab with a
// full right trigger gives 1200, not 1400, and Tab with half a left trigger gives 200 - 100, so
// 1100. In "Resting" the triggers lie in the dead zone, and Shift before Tab still takes 100 to 0
// and then to 200.
INSTANTIATE_TEST_SUITE_P(Controls, GamepadThrottle,
                         testing::Values(MixedThrottleCase{"RightHalfPast", 1000, {}, 0, kHalfPast, 1100},
                                         MixedThrottleCase{"LeftFullToTheFloor", 100, {}, 1, 0, 0},
                                         MixedThrottleCase{"RightFullToTheTop", 3900, {}, 0, 1, 4000},
                                         MixedThrottleCase{"RightWithTabStaysTabsStep", 1000, {DIK_TAB}, 0, 1, 1200},
                                         MixedThrottleCase{"RightWithShiftCancels", 1000, {DIK_LSHIFT}, 0, 1, 1000},
                                         MixedThrottleCase{
                                             "LeftHalfWithTabLeavesHalf", 1000, {DIK_TAB}, kHalfPast, 0, 1100},
                                         MixedThrottleCase{"Resting", 100, {DIK_LSHIFT, DIK_TAB}, 0.1f, 0.1f, 200}),
                         [](const testing::TestParamInfo<MixedThrottleCase>& info) { return info.param.name; });

TEST_F(PlayerControlsTest, JoystickThrottleWinsOverTheKeysAndStopOnceMoved) {
  MakeShips(1);
  World.PlayerShip->speed = 1000.0f;
  Input.Controller.state = ControllerState{};
  Input.Controller.state.kind = ControllerKind::kJoystick;
  Input.Controller.state.hasThrottle = true;
  Input.Controller.state.throttle = 1.0f;  // pulled back, where it was first seen
  HoldKeys({DIK_TAB});
  HandlePlayerKeys(kDt);
  EXPECT_EQ(World.PlayerShip->speed, 1200.0f);  // not moved yet: the keys have it
  // Once the lever has moved, its position sets the speed outright: 0 gives 2000, half of the top
  // speed, where Tab would have made 1400 of the 1200.
  Input.Controller.state.throttle = 0.0f;
  HandlePlayerKeys(kDt);
  EXPECT_EQ(World.PlayerShip->speed, 2000.0f);
  HoldKeys({DIK_TAB, DIK_M});
  HandlePlayerKeys(kDt);
  EXPECT_EQ(World.PlayerShip->speed, 2000.0f);  // where it stays
  EXPECT_EQ(World.ShipList.tail->speed, 0.0f);  // M still stops the fleet
  Input.Controller.state = ControllerState{};   // unplugged: the speed stays, the keys have it again
  HoldKeys({DIK_LSHIFT});
  HandlePlayerKeys(kDt);
  EXPECT_EQ(World.PlayerShip->speed, 1800.0f);
}

// The key and the button ask for the same volley, so both together give two bolts, not four. The
// button alone then has to wait for the timer in the same way, and the later count of 4 includes
// the first volley.
TEST_F(PlayerControlsTest, GamepadFiresUnderTheVolleyRuleAlsoWithTheKey) {
  MakeShips(0);
  HoldKeys({DIK_LCONTROL});
  HoldPad(0, 0, kPadA);
  World.PlayerShip->fireTimer = 0.31f;
  HandlePlayerKeys(kDt);
  EXPECT_EQ(CountBolts(), 2);  // one volley for both
  HoldKeys({});
  World.PlayerShip->fireTimer = 0.2f;
  HandlePlayerKeys(kDt);
  EXPECT_EQ(CountBolts(), 2);
  World.PlayerShip->fireTimer = 0.31f;
  HandlePlayerKeys(kDt);
  EXPECT_EQ(CountBolts(), 4);
}

// T and B share one latch. Two frames with B held move the target once; after a released frame
// both go down together and move it one ship on, to ships[2], where two steps would have reached
// ships[3].
TEST_F(PlayerControlsTest, GamepadBCyclesOncePerPressAndNotTwiceWithT) {
  std::vector<Ship*> ships = MakeShips(3);
  HoldKeys({});
  HoldPad(0, 0, kPadB);
  HandlePlayerKeys(kDt);
  HandlePlayerKeys(kDt);
  EXPECT_EQ(World.PlayerShip->target, ships[1]);
  HoldPad(0, 0);
  HandlePlayerKeys(kDt);
  HoldKeys({DIK_T});
  HoldPad(0, 0, kPadB);
  HandlePlayerKeys(kDt);
  EXPECT_EQ(World.PlayerShip->target, ships[2]);
}

TEST_F(PlayerControlsTest, JoystickButtonThreeTogglesThePilotsOncePerPressAlsoWithoutAShip) {
  Input.Controller.state = ControllerState{};
  Input.Controller.state.kind = ControllerKind::kJoystick;
  // Buttons are bits counted from 0, so the third one is 1 << 2 = 4. No ships are made in this
  // test.
  Input.Controller.state.buttons = 4;
  HoldKeys({});
  for (int i = 0; i < 3; ++i) HandlePlayerKeys(kDt);
  EXPECT_EQ(Frame.AiEnabled, 0);
  Input.Controller.state.buttons = 0;
  HandlePlayerKeys(kDt);
  Input.Controller.state.buttons = 4;
  HandlePlayerKeys(kDt);
  EXPECT_EQ(Frame.AiEnabled, 1);
}

// Both fleet ships share one mesh, and each takes its own step of 100, so one press goes from 300
// through 200 to 100 and the opposite press returns to 300. Going from Down to Up needs no
// released frame.
TEST_F(PlayerControlsTest, GamepadDpadStepsTheFleetDetailOncePerPressAsTheArrowKeys) {
  ID3DXPMesh* mesh = MakeStripPMesh(nullptr, 300);  // 602 vertices at full detail
  ASSERT_NE(mesh, nullptr);
  std::vector<Ship*> ships = MakeShips(2);
  for (size_t i = 1; i < ships.size(); ++i) ships[i]->mesh = mesh;
  mesh->SetNumVertices(300);
  HoldKeys({});
  HoldPad(0, 0, kPadDpadDown);
  HandlePlayerKeys(kDt);
  HandlePlayerKeys(kDt);
  EXPECT_EQ(mesh->GetNumVertices(), 100u);  // once per fleet ship, once per press
  HoldPad(0, 0, kPadDpadUp);
  HandlePlayerKeys(kDt);
  EXPECT_EQ(mesh->GetNumVertices(), 300u);
  // The ships were given the bare pointer, so it is taken back before the release, or they would
  // be left pointing at a freed mesh.
  for (Ship* ship : ships) ship->mesh = nullptr;
  mesh->Release();
}
