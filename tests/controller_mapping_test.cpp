// The game controller's mapping as tables: a snapshot, or a run of them, and what
// each frame asks of the ship.
#include "sim/controller_mapping.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A gamepad with the rest of its state at the defaults, which GamepadAtRest expects to ask for
// nothing.
ControllerState Pad() {
  ControllerState state;
  state.kind = ControllerKind::kPad;
  return state;
}

// The same button bits mean other things here than on a pad, so the kind has to be set before the
// buttons can be judged.
ControllerState Joystick() {
  ControllerState state;
  state.kind = ControllerKind::kJoystick;
  return state;
}

// Half-way from the dead zone's edge to the end of the travel.
constexpr float kHalfPast = kControllerDeadZone + (1.0f - kControllerDeadZone) * 0.5f;

// One row of the single-frame table: the snapshot fed in and the commands that must come out.
struct FrameCase {
  const char* name;
  ControllerState state;
  ControllerCommands expected;
};

// Expected rates with the buttons and the speed left at their defaults, so a row using this also
// checks that nothing else was asked for. Positive pitch is stick forward, positive roll is stick
// left, and positive throttle is the right trigger.
ControllerCommands Commands(float pitch, float roll, float throttle = 0.0f) {
  ControllerCommands c;
  c.pitch = pitch;
  c.roll = roll;
  c.throttle = throttle;
  return c;
}

// Lets a row state just what differs from a resting device: set edits this function's own copy of
// the state. It is a plain function pointer, so the lambdas passed in cannot capture anything.
FrameCase Case(const char* name, ControllerState state, void (*set)(ControllerState&), ControllerCommands expected) {
  set(state);
  return {name, state, expected};
}

// Rates are compared with a tolerance of a few rounding steps, because scaling past the dead zone
// is float arithmetic; buttons and detail steps must match exactly.
void ExpectCommands(const ControllerCommands& got, const ControllerCommands& expected) {
  EXPECT_FLOAT_EQ(got.pitch, expected.pitch);
  EXPECT_FLOAT_EQ(got.roll, expected.roll);
  EXPECT_FLOAT_EQ(got.throttle, expected.throttle);
  EXPECT_EQ(got.setsSpeed, expected.setsSpeed);
  EXPECT_FLOAT_EQ(got.speed, expected.speed);
  EXPECT_EQ(got.fire, expected.fire);
  EXPECT_EQ(got.nextTarget, expected.nextTarget);
  EXPECT_EQ(got.togglePilots, expected.togglePilots);
  EXPECT_EQ(got.detailSteps, expected.detailSteps);
}

class OneFrame : public testing::TestWithParam<FrameCase> {};

// One frame from a fresh start: the sticks' dead zone and rates, the triggers, the buttons.
TEST_P(OneFrame, GivesTheRatesAndButtonsOfTheTable) {
  // A new input has no earlier frame behind it, so a button that is down in this snapshot counts
  // as just pressed.
  ControllerInput input;
  input.state = GetParam().state;
  ExpectCommands(MapController(&input), GetParam().expected);
}

ControllerCommands Fire() {
  ControllerCommands c;
  c.fire = true;
  return c;
}

// The commands that act once per press, with the rates left at their defaults. A detail of 1 is
// one step up and -1 one step down.
ControllerCommands Buttons(bool next, bool pilots, int detail) {
  ControllerCommands c;
  c.nextTarget = next;
  c.togglePilots = pilots;
  c.detailSteps = detail;
  return c;
}

// Sticks and triggers are pushed to the dead zone's edge, half past it and to the end, which must
// give 0, 0.5 and 1 in size. Stick signs turn over on the way: stickY is negative when pushed
// forward but gives positive pitch, and stickX is negative to the left but gives positive roll.
INSTANTIATE_TEST_SUITE_P(
    Controller, OneFrame,
    testing::Values(
        Case(
            "GamepadAtRest", Pad(), [](ControllerState&) {}, Commands(0, 0)),
        Case(
            "GamepadInsideTheDeadZone", Pad(),
            [](ControllerState& s) {
              // The sticks sit exactly on the dead zone's edge, one on each side of the centre,
              // and the edge itself still counts as inside. The trigger's 0.1 shows that triggers
              // have a dead zone too.
              s.stickX = 0.15f;
              s.stickY = -0.15f;
              s.leftTrigger = 0.1f;
            },
            Commands(0, 0)),
        Case(
            "GamepadForwardHalfPastTheDeadZoneIsHalfWsPitch", Pad(), [](ControllerState& s) { s.stickY = -kHalfPast; },
            Commands(0.5f, 0)),
        Case(
            "GamepadBackAllTheWayIsSsPitch", Pad(), [](ControllerState& s) { s.stickY = 1.0f; }, Commands(-1, 0)),
        Case(
            "GamepadLeftAllTheWayIsAsRoll", Pad(), [](ControllerState& s) { s.stickX = -1.0f; }, Commands(0, 1)),
        Case(
            "GamepadRightHalfPastIsHalfDsRoll", Pad(), [](ControllerState& s) { s.stickX = kHalfPast; },
            Commands(0, -0.5f)),
        Case(
            "GamepadRightTriggerIsTabsStep", Pad(), [](ControllerState& s) { s.rightTrigger = 1.0f; },
            Commands(0, 0, 1)),
        Case(
            "GamepadLeftTriggerHalfPastIsHalfShiftsStep", Pad(), [](ControllerState& s) { s.leftTrigger = kHalfPast; },
            Commands(0, 0, -0.5f)),
        Case(
            "GamepadBothTriggersCancel", Pad(),
            [](ControllerState& s) {
              // The right trigger adds 1 and the left takes 1 away, so both together leave the
              // throttle at 0.
              s.leftTrigger = 1.0f;
              s.rightTrigger = 1.0f;
            },
            Commands(0, 0, 0)),
        Case(
            "GamepadAFires", Pad(), [](ControllerState& s) { s.buttons = kPadA; }, Fire()),
        Case(
            "GamepadBStartAndUpPressed", Pad(), [](ControllerState& s) { s.buttons = kPadB | kPadStart | kPadDpadUp; },
            Buttons(true, true, 1)),
        Case(
            "GamepadDpadDown", Pad(), [](ControllerState& s) { s.buttons = kPadDpadDown; }, Buttons(false, false, -1)),
        // A joystick's buttons are numbered: bit 0 is button 1.
        Case(
            "GamepadBitsOnAJoystickAreItsButtons", Joystick(), [](ControllerState& s) { s.buttons = kPadDpadUp; },
            Commands(0, 0)),
        Case(
            "JoystickForwardAndRight", Joystick(),
            [](ControllerState& s) {
              // Both axes at once: full right gives a roll of -1 while half forward still gives a
              // pitch of 0.5, so neither axis scales the other.
              s.stickX = 1.0f;
              s.stickY = -kHalfPast;
            },
            Commands(0.5f, -1)),
        Case(
            "JoystickTriggersAreNotAPads", Joystick(), [](ControllerState& s) { s.rightTrigger = 1.0f; },
            Commands(0, 0)),
        Case(
            "JoystickButtonOneFires", Joystick(), [](ControllerState& s) { s.buttons = 1; }, Fire()),
        Case(
            "JoystickButtonsTwoAndThree", Joystick(), [](ControllerState& s) { s.buttons = 2 | 4; },
            Buttons(true, true, 0)),
        Case(
            "JoystickHatUpAndDown", Joystick(), [](ControllerState& s) { s.hat = kHatUp; }, Buttons(false, false, 1)),
        Case(
            "JoystickHatDown", Joystick(), [](ControllerState& s) { s.hat = kHatDown; }, Buttons(false, false, -1)),
        Case(
            "NoDeviceAsksNothing", ControllerState{},
            [](ControllerState& s) {
              // The state has no device kind, so these readings must be ignored, although on a pad
              // they would pitch the ship, fire and pick the next target.
              s.stickY = -1.0f;
              s.buttons = kPadA | kPadB;
            },
            Commands(0, 0))),
    [](const testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

// Runs of frames: what each frame gives for the once-per-press buttons and the throttle axis.
struct RunFrame {
  // The snapshot for this frame; the fields after it are the commands expected from it.
  ControllerState state;
  bool nextTarget;
  bool togglePilots;
  // 1 or -1 in the frame where up or down is first pressed, and 0 while it is held.
  int detailSteps;
};

struct RunCase {
  const char* name;
  // Played in order into one ControllerInput, so what a frame expects depends on the frames before
  // it.
  std::vector<RunFrame> frames;
};

ControllerState PadHolding(uint32_t buttons) {
  ControllerState s = Pad();
  s.buttons = buttons;
  return s;
}

// The hat is a set of direction bits, so a diagonal is two of them joined, such as kHatUp |
// kHatRight.
ControllerState JoystickHolding(uint32_t buttons, uint8_t hat) {
  ControllerState s = Joystick();
  s.buttons = buttons;
  s.hat = hat;
  return s;
}

class PressRun : public testing::TestWithParam<RunCase> {};

TEST_P(PressRun, ActsOncePerPress) {
  // Must live across the whole run: MapController tells a new press from a held button by what
  // this object remembers of the frame before. Made anew inside the loop, it would turn each held
  // button into a fresh press.
  ControllerInput input;
  int frame = 0;
  for (const RunFrame& f : GetParam().frames) {
    // Replaces the snapshot alone and leaves the rest of the input, with its memory of the last
    // frame, as it was.
    input.state = f.state;
    const ControllerCommands got = MapController(&input);
    EXPECT_EQ(got.nextTarget, f.nextTarget) << "frame " << frame;
    EXPECT_EQ(got.togglePilots, f.togglePilots) << "frame " << frame;
    EXPECT_EQ(got.detailSteps, f.detailSteps) << "frame " << frame;
    // Counted so that a failure says which frame of the run went wrong.
    ++frame;
  }
}

// A press is a bit that is down now and was up in the frame before. In
// GamepadDpadUpThenDownWhileUpHeld the frames give 1, 0 and -1: in the last one up is merely held,
// so down counts alone and the two do not cancel. In the last run the same bit also means next
// target on a joystick, so the second frame acts just because the change of device forgets what
// was held.
INSTANTIATE_TEST_SUITE_P(
    Controller, PressRun,
    testing::Values(RunCase{"GamepadBHeldThenPressedAgain",
                            {{PadHolding(kPadB), true, false, 0},
                             {PadHolding(kPadB), false, false, 0},
                             {PadHolding(kPadB | kPadA), false, false, 0},
                             {PadHolding(0), false, false, 0},
                             {PadHolding(kPadB), true, false, 0}}},
                    RunCase{"GamepadStartHeldTogglesOnce",
                            {{PadHolding(kPadStart), false, true, 0},
                             {PadHolding(kPadStart), false, false, 0},
                             {PadHolding(kPadStart), false, false, 0}}},
                    RunCase{"GamepadDpadUpThenDownWhileUpHeld",
                            {{PadHolding(kPadDpadUp), false, false, 1},
                             {PadHolding(kPadDpadUp), false, false, 0},
                             {PadHolding(kPadDpadUp | kPadDpadDown), false, false, -1}}},
                    RunCase{"JoystickHatUpThenUpRightStaysOnePress",
                            {{JoystickHolding(0, kHatUp), false, false, 1},
                             {JoystickHolding(0, kHatUp | kHatRight), false, false, 0},
                             {JoystickHolding(0, 0), false, false, 0},
                             {JoystickHolding(0, kHatDown), false, false, -1}}},
                    // Gone and back: what it held before counts for nothing, a button down now is a press.
                    RunCase{"GamepadGoneAndBackWithBHeld",
                            {{PadHolding(kPadB), true, false, 0},
                             {ControllerState{}, false, false, 0},
                             {PadHolding(kPadB), true, false, 0}}},
                    RunCase{"JoystickInPlaceOfAGamepadPressesAfresh",
                            {{PadHolding(kPadB), true, false, 0}, {JoystickHolding(kPadB, 0), true, false, 0}}}),
    [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

struct ThrottleFrame {
  // False stands for a frame with no device connected, which also clears what was remembered of
  // the axis.
  bool present;
  bool hasThrottle;
  // Runs from 1 for no speed to -1 for full speed, the reverse of the speed it gives.
  float throttle;
  bool setsSpeed;
  // (1 - throttle) / 2 once the axis is in charge: 0.5 gives 0.25, 0 gives 0.5 and -1 gives 1. It
  // is 0 in frames that set no speed.
  float speed;
};

struct ThrottleRun {
  const char* name;
  std::vector<ThrottleFrame> frames;
};

class ThrottleAxis : public testing::TestWithParam<ThrottleRun> {};

TEST_P(ThrottleAxis, SetsTheSpeedOnceItHasMovedAndWhileItStays) {
  // Shared by all frames of the run, since the axis is judged by how far it has moved from where
  // it was first seen.
  ControllerInput input;
  int frame = 0;
  for (const ThrottleFrame& f : GetParam().frames) {
    input.state = f.present ? Joystick() : ControllerState{};
    // Written after the state is chosen, because that assignment replaces the whole snapshot.
    input.state.hasThrottle = f.hasThrottle;
    input.state.throttle = f.throttle;
    const ControllerCommands got = MapController(&input);
    EXPECT_EQ(got.setsSpeed, f.setsSpeed) << "frame " << frame;
    EXPECT_FLOAT_EQ(got.speed, f.speed) << "frame " << frame;
    ++frame;
  }
}

// The first frame with a throttle axis sets nothing and serves as the resting position. From 0.3,
// a change to 0.33 is too small to count, while one to 0 takes over the speed and keeps setting it
// in later frames without further movement. After a disconnection the resting position is taken
// again: the axis comes back at -1 and sets nothing until it moves to 0, which gives 0.5.
INSTANTIATE_TEST_SUITE_P(Controller, ThrottleAxis,
                         testing::Values(ThrottleRun{"JoystickThrottleLeftWhereItWasSetsNothing",
                                                     {{true, true, 0.3f, false, 0},
                                                      {true, true, 0.3f, false, 0},
                                                      {true, true, 0.33f, false, 0}}},
                                         ThrottleRun{"JoystickThrottleMovedWinsWhileItStays",
                                                     {{true, true, 0.3f, false, 0},
                                                      {true, true, 0.0f, true, 0.5f},
                                                      {true, true, 0.0f, true, 0.5f},
                                                      {true, true, 0.0f, true, 0.5f}}},
                                         ThrottleRun{"JoystickThrottleAcrossItsTravel",
                                                     {{true, true, 1.0f, false, 0},
                                                      {true, true, 0.5f, true, 0.25f},
                                                      {true, true, -1.0f, true, 1},
                                                      {true, true, 1.0f, true, 0}}},
                                         ThrottleRun{"JoystickWithoutAThrottleAxis",
                                                     {{true, false, 0.0f, false, 0}, {true, false, -1.0f, false, 0}}},
                                         // Gone and back: the axis has to move again before it sets the speed.
                                         ThrottleRun{"JoystickThrottleGoneAndBack",
                                                     {{true, true, 1.0f, false, 0},
                                                      {true, true, -1.0f, true, 1},
                                                      {false, false, 0.0f, false, 0},
                                                      {true, true, -1.0f, false, 0},
                                                      {true, true, 0.0f, true, 0.5f}}}),
                         [](const testing::TestParamInfo<ThrottleRun>& info) { return info.param.name; });

TEST(PastDeadZone, IsZeroInsideAndScalesTheRestToTheFullTravel) {
  // With the dead zone at 0.15, an input of 0.575 gives (0.575 - 0.15) / 0.85 = 0.5. Starting from
  // 0 at the edge avoids a jump as the stick leaves the dead zone, and the negative inputs check
  // that the sign is kept.
  const struct {
    float in, out;
  } cases[] = {{0.0f, 0.0f},     {0.15f, 0.0f}, {-0.15f, 0.0f}, {0.575f, 0.5f},
               {-0.575f, -0.5f}, {1.0f, 1.0f},  {-1.0f, -1.0f}};
  // The input is added to the message because the rows have no names of their own.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(PastDeadZone(c.in), c.out) << c.in;
}

}  // namespace
