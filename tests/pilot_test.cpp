/*
 * Checks the AI pilot in layers, from a pure decision to a whole pass over the ships.
 * DecidePilotTurns maps a target's offset in the ship's frame to a set of turn and fire bits;
 * SteerPilot applies such a decision to one ship, firing before it turns; UpdatePilots picks
 * targets, switches modes and steers. The ship tests place ships in the shared World, set the
 * target on both the ship and its brain, make one or a few calls, and read the result from the
 * ship's matrix, its mode and the number of bolts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim/pilot_ai.h"
#include "support/world_fixture.h"
#include "world/bolt.h"

namespace {

// A target on the unit circle about the nose whose bearing, as the pilot computes it,
// holds exactly the float `component` on one axis.
struct Bearing {
  float x, y;
};
Bearing WithComponent(float component, bool onX) {
  // Completes the component to a unit vector, so 0.2 pairs with about 0.98 and 0.4 with about
  // 0.917. The component must lie within -1 to 1, or the root is not a number.
  const float other = std::sqrt(1.0f - component * component);
  return onX ? Bearing{component, other} : Bearing{other, component};
}

}  // namespace

// x, y and z are the target's offset in the ship's own frame, with z along the nose. The bits must
// match exactly, so an extra turn fails a case just as a missing one does.
struct DecisionCase {
  const char* name;
  float x, y, z;
  uint32_t bits;
};

class PilotDecisions : public testing::TestWithParam<DecisionCase> {};

TEST_P(PilotDecisions, FollowTheConesAndTheBearingTable) {
  const DecisionCase& c = GetParam();
  EXPECT_EQ(DecidePilotTurns(c.x, c.y, c.z), c.bits) << std::hex << DecidePilotTurns(c.x, c.y, c.z);
}

const Bearing kX02 = WithComponent(0.2f, true);
const Bearing kY02 = WithComponent(0.2f, false);
const Bearing kX04 = WithComponent(0.4f, true);
// The largest float under 0.2f. With it the yaw disappears while the pitch stays, which pins the
// threshold between two neighbouring floats.
const Bearing kXBelow02 = WithComponent(std::nextafter(0.2f, 0.0f), true);

// The bearing is x and y divided by their joint length. SixEight has length 10 and bearing (0.6,
// 0.8), which pitches, yaws and rolls; 7 and 24 have length 25 and bearing (0.28, 0.96), where x
// is large enough to yaw but too small to roll. The cone cases compare that length with z: 4, 7
// and 11 over 1000 give tangents 0.004, 0.007 and 0.011, one on each side of and one between the
// two limits.
INSTANTIATE_TEST_SUITE_P(
    Pilot, PilotDecisions,
    testing::Values(
        // Bearings for a target ahead outside the cones (z = 10) and behind (z = -10).
        DecisionCase{"RightAhead", 10, 0, 10, kYawRight}, DecisionCase{"RightBehind", 10, 0, -10, kPitchUp | kYawRight},
        DecisionCase{"LeftAhead", -10, 0, 10, kYawLeft},
        DecisionCase{"SixEight", 6, 8, 10, kPitchUp | kYawRight | kRollLeftRising},
        DecisionCase{"SixMinusEight", 6, -8, 10, kPitchDown | kYawRight | kRollRightRising},
        DecisionCase{"MinusSixEight", -6, 8, 10, kPitchUp | kYawLeft | kRollRightRising},
        DecisionCase{"MinusSixMinusEight", -6, -8, 10, kPitchDown | kYawLeft | kRollLeftRising},
        DecisionCase{"TwentyEightNinetySix", 7, 24, 10, kPitchUp | kYawRight},
        DecisionCase{"AboveBehind", 0, 10, -10, kPitchUp}, DecisionCase{"BelowBehind", 0, -10, -10, kPitchDown},
        DecisionCase{"SlightlyBelowBehind", 9.9f, -1, -10, kPitchUp | kYawRight | kRollRightRising},
        DecisionCase{"NearestFloatTo02OnX", kX02.x, kX02.y, 0.5f, kPitchUp | kYawRight},
        DecisionCase{"NearestFloatToMinus02OnX", -kX02.x, kX02.y, 0.5f, kPitchUp | kYawLeft},
        DecisionCase{"FloatBelow02OnX", kXBelow02.x, kXBelow02.y, 0.5f, kPitchUp},
        DecisionCase{"NearestFloatTo02OnY", kY02.x, kY02.y, 0.5f, kPitchUp | kYawRight | kRollLeftRising},
        DecisionCase{"NearestFloatToMinus02OnY", kY02.x, -kY02.y, 0.5f, kPitchDown | kYawRight | kRollRightRising},
        DecisionCase{"NearestFloatTo04OnX", kX04.x, kX04.y, 0.5f, kPitchUp | kYawRight | kRollLeftRising},
        DecisionCase{"NearestFloatToMinus04OnX", -kX04.x, kX04.y, 0.5f, kPitchUp | kYawLeft | kRollRightRising},
        // The cones: tangent 0.005 flies straight and fires, 0.01 fires and turns.
        DecisionCase{"InsideTheNoTurnCone", 4, 0, 1000, kFire},
        DecisionCase{"BetweenTheCones", 7, 0, 1000, kFire | kYawRight},
        DecisionCase{"JustOutsideTheFireCone", 11, 0, 1000, kYawRight}, DecisionCase{"DeadAhead", 0, 0, 50, kFire},
        // No bearing on the line of flight behind: an explicit pull-up, no NaN.
        DecisionCase{"DeadBehind", 0, 0, -10, kPitchUp}, DecisionCase{"OnTheShip", 0, 0, 0, kPitchUp},
        DecisionCase{"BehindWithAVanishingOffset", 0, 1e-30f, -10, kPitchUp}),
    [](const testing::TestParamInfo<DecisionCase>& info) { return info.param.name; });

// Guards the edge cases above. If the length rounds to exactly 1, dividing by it leaves the
// component untouched, so the pilot compares the very float that was chosen. The swapped bearing
// kY02 has the same length as kX02.
TEST(PilotDecisionsPrecondition, TheBearingComponentsAreTheFloatsMeant) {
  for (const Bearing& b : {kX02, kX04}) {
    const float lateral =
        static_cast<float>(std::sqrt(static_cast<double>(b.x) * b.x + static_cast<double>(b.y) * b.y));
    EXPECT_EQ(lateral, 1.0f);
  }
  // As floats, 0.2 and 0.4 are rounded slightly upwards, 0.2f being about 0.200000003. They
  // therefore pass a strict comparison with the double constants, while the next float below 0.2f
  // does not.
  EXPECT_GT(static_cast<double>(0.2f), 0.2);
  EXPECT_GT(static_cast<double>(0.4f), 0.4);
}

using PilotTest = WorldTest;

TEST_F(PilotTest, SteerPilotTurnsInBitOrderByDt) {
  World.PlayerShip = CreateShip();
  Ship* ship = MakeFleetShip(Vec3(0, 0, 0));
  Ship* target = MakeFleetShip(Vec3(600.0f, 800.0f, 1000.0f));  // bits 0x1, 0x8, 0x20
  ship->target = ship->brain->target = target;
  const float dt = 0.05f;
  SceneObject expected;
  // Rotations do not commute, so the expected matrix is built in the same order, lowest bit first:
  // pitch, yaw, roll. The angle is dt itself, and the signs give nose up, nose right and left side
  // rising. The comparison is exact, so even a reordering with a tiny effect would show.
  RotateAboutAxis(&expected, -dt, 0);
  RotateAboutAxis(&expected, dt, 1);
  RotateAboutAxis(&expected, -dt, 2);
  SteerPilot(ship->brain, ship, dt);
  EXPECT_EQ(ship->world, expected.world);
  // The target lies 1000 to the side and 1000 ahead, a tangent of 1 and far outside the fire cone.
  EXPECT_EQ(CountBolts(), 0);
}

// axisThatGrows is a code for the switch in the test, not an axis index. A value without a case
// there would check nothing, so a new direction needs a new case.
struct TurnEffectCase {
  const char* name;
  Vec3 target;
  int axisThatGrows;  // of the new forward, in the old frame: 1 up, -1 down, 0 right, 2 left
};

class SteerPilotTurns : public WorldTest, public testing::WithParamInterface<TurnEffectCase> {};

TEST_P(SteerPilotTurns, BringTheNoseTowardTheTarget) {
  const TurnEffectCase& c = GetParam();
  World.PlayerShip = CreateShip();
  Ship* ship = MakeFleetShip(Vec3(0, 0, 0));
  ship->target = ship->brain->target = MakeFleetShip(c.target);
  SteerPilot(ship->brain, ship, 0.1f);
  // Row 2 of the matrix is the ship's forward direction, and it starts as (0, 0, 1). Turning by
  // 0.1 moves it sideways by about sin 0.1 = 0.0998, so the bound of 0.05 leaves room while still
  // catching a turn the wrong way.
  const Vec3 nose = ship->world.Row(2);
  switch (c.axisThatGrows) {
    case 1:
      EXPECT_GT(nose.y, 0.05f);
      break;
    case -1:
      EXPECT_LT(nose.y, -0.05f);
      break;
    case 0:
      EXPECT_GT(nose.x, 0.05f);
      break;
    case 2:
      EXPECT_LT(nose.x, -0.05f);
      break;
  }
}

// Each target is far off the nose, for example 500 up against 100 ahead. DeadBehind has no
// sideways direction to steer by and must still pull up, or the ship would fly away from its
// target for good.
INSTANTIATE_TEST_SUITE_P(Pilot, SteerPilotTurns,
                         testing::Values(TurnEffectCase{"Up", {0, 500, 100}, 1},
                                         TurnEffectCase{"Down", {0, -500, 100}, -1},
                                         TurnEffectCase{"Right", {500, 0, 100}, 0},
                                         TurnEffectCase{"Left", {-500, 0, 100}, 2},
                                         TurnEffectCase{"DeadBehind", {0, 0, -5000}, 1}),
                         [](const testing::TestParamInfo<TurnEffectCase>& info) { return info.param.name; });

TEST_F(PilotTest, RollTurnsRaiseTheNamedSide) {
  World.PlayerShip = CreateShip();
  Ship* ship = MakeFleetShip(Vec3(0, 0, 0));
  ship->target = ship->brain->target = MakeFleetShip(Vec3(800.0f, -600.0f, 100.0f));  // rolls 0x10
  SteerPilot(ship->brain, ship, 0.1f);
  // Row 0 is the ship's right side. A roll of 0.1 lifts it by about 0.0998.
  EXPECT_GT(ship->world.Row(0).y, 0.05f);  // the right side rises
}

TEST_F(PilotTest, InsideTheNoTurnConeFiresAndFliesStraight) {
  World.PlayerShip = CreateShip();
  Ship* ship = MakeFleetShip(Vec3(0, 0, 0));
  // The sideways distance is the root of 5, about 2.24, which over 3000 gives a tangent of about
  // 0.0007, inside both cones.
  ship->target = ship->brain->target = MakeFleetShip(Vec3(2.0f, 1.0f, 3000.0f));
  // 0.31 is already enough for a volley. Firing releases two bolts and sets the timer back to
  // zero.
  ship->fireTimer = 0.31f;
  const Mat4 before = ship->world;
  SteerPilot(ship->brain, ship, 0.1f);
  EXPECT_EQ(ship->world, before);
  EXPECT_EQ(CountBolts(), 2);
  EXPECT_EQ(ship->fireTimer, 0.0f);
}

TEST_F(PilotTest, BetweenTheConesTheVolleyLeavesAlongTheNoseBeforeTheTurn) {
  World.PlayerShip = CreateShip();
  Ship* ship = MakeFleetShip(Vec3(0, 0, 0));
  ship->target = ship->brain->target = MakeFleetShip(Vec3(21.0f, 0.0f, 3000.0f));  // tangent 0.007
  ship->fireTimer = 1.0f;
  SteerPilot(ship->brain, ship, 0.1f);
  ASSERT_EQ(CountBolts(), 2);
  // The bolt still points along the old nose although the ship has turned by now, so the volley
  // must leave before the turn. The ASSERT on the count also protects the read of the list's head.
  EXPECT_EQ(World.BoltList.head->world.Row(2), Vec3(0, 0, 1));
  EXPECT_NE(ship->world.Row(2), Vec3(0, 0, 1));
}

TEST_F(PilotTest, SteerPilotDoesNothingUnlessAttackingWithATarget) {
  World.PlayerShip = CreateShip();
  Ship* ship = MakeFleetShip(Vec3(0, 0, 0));
  Ship* target = MakeFleetShip(Vec3(500, 500, 500));
  ship->fireTimer = 1.0f;
  // The target is well off the nose and the timer is ready, so an attacking pilot would turn here.
  // The checks come after all three calls, as a turn in any one of them would leave the matrix
  // changed.
  for (int32_t mode : {Inactive, BreakAway}) {
    ship->brain->mode = mode;
    ship->brain->target = target;
    SteerPilot(ship->brain, ship, 0.1f);
  }
  ship->brain->mode = Attack;
  ship->brain->target = nullptr;
  SteerPilot(ship->brain, ship, 0.1f);
  EXPECT_EQ(ship->world, IdentityMatrix());
  EXPECT_EQ(CountBolts(), 0);
}

// steers tells whether the ship's matrix must change during the pass that also settles the mode.
struct ModeCase {
  const char* name;
  int32_t modeBefore;
  float distance;  // along the target ship's x axis
  int32_t modeAfter;
  bool steers;
};

class PilotModes : public WorldTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(PilotModes, SwitchByTheSquaredDistanceStrictly) {
  const ModeCase& c = GetParam();
  World.PlayerShip = CreateShip();
  Ship* ship = MakeFleetShip(Vec3(0, 0, 0));
  // The target sits straight to the side, so a ship that steers at all has to turn. That makes a
  // changed matrix a reliable sign of steering.
  Ship* target = MakeFleetShip(Vec3(c.distance, 0, 0));
  target->aiControlled = 0;  // only the ship under test flies
  ship->target = ship->brain->target = target;
  ship->brain->mode = c.modeBefore;
  UpdatePilots(0.1f);
  EXPECT_EQ(ship->brain->mode, c.modeAfter);
  EXPECT_EQ(ship->world != IdentityMatrix(), c.steers);
}

// Squared, the limits are 4,000,000 and 64,000,000, both exact as floats, so equality can really
// be reached and must not switch. One float step away the squares differ by about 0.5 and 8, which
// is still enough to show in a float. Between the limits a pilot keeps the mode it has, which
// stops it from flickering between the two.
INSTANTIATE_TEST_SUITE_P(
    Pilot, PilotModes,
    testing::Values(ModeCase{"AttackAtExactly2000", Attack, 2000.0f, Attack, true},
                    ModeCase{"AttackJustInside2000", Attack, std::nextafter(2000.0f, 0.0f), BreakAway, false},
                    ModeCase{"BreakAwayAtExactly8000", BreakAway, 8000.0f, BreakAway, false},
                    ModeCase{"BreakAwayJustBeyond8000", BreakAway, std::nextafter(8000.0f, 9e3f), Attack, true},
                    ModeCase{"AttackFarAway", Attack, 20000.0f, Attack, true},
                    ModeCase{"BreakAwayBetween", BreakAway, 5000.0f, BreakAway, false}),
    [](const testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

TEST_F(PilotTest, ABreakAwayThatTurnsToAttackMayFireInTheSamePass) {
  World.PlayerShip = CreateShip();
  Ship* ship = MakeFleetShip(Vec3(0, 0, 0));
  // 9000 is beyond the 8000 at which a break-away ends, and dead ahead, so the new attack finds
  // its target in the fire cone at once.
  Ship* target = MakeFleetShip(Vec3(0, 0, 9000.0f));
  target->aiControlled = 0;
  ship->target = ship->brain->target = target;
  ship->brain->mode = BreakAway;
  ship->fireTimer = 1.0f;
  UpdatePilots(0.1f);
  EXPECT_EQ(ship->brain->mode, Attack);
  EXPECT_EQ(CountBolts(), 2);
}

TEST_F(PilotTest, AShipTargetingItselfStaysInBreakAwayAndNeverFires) {
  World.PlayerShip = CreateShip();
  Ship* ship = MakeFleetShip(Vec3(100, 200, 300));
  // The distance to itself is zero, so the first pass leaves Attack, and no later one can reach
  // the 8000 needed to return. The timer is ready throughout, so it is the mode that prevents the
  // shots.
  ship->target = ship->brain->target = ship;
  ship->fireTimer = 10.0f;
  for (int i = 0; i < 5; ++i) UpdatePilots(0.1f);
  EXPECT_EQ(ship->brain->mode, BreakAway);
  EXPECT_EQ(CountBolts(), 0);
}

TEST_F(PilotTest, ReacquisitionTakesTheFirstOtherShipAfterTheHead) {
  World.PlayerShip = CreateShip();
  World.PlayerShip->position = Vec3(0, 0, 50000);  // the nearest, yet never a candidate
  // Distance plays no part in the choice. Ship a takes b at 180000, although c is only about
  // 127000 away and the player about 103000. The order of creation decides, and a ship skips
  // itself, so b and c both take a.
  Ship* a = MakeFleetShip(Vec3(-90000, 0, 0));
  Ship* b = MakeFleetShip(Vec3(90000, 0, 0));
  Ship* c = MakeFleetShip(Vec3(0, 90000, 0));
  UpdatePilots(0.0f);
  EXPECT_EQ(a->target, b);
  EXPECT_EQ(a->brain->target, b);
  EXPECT_EQ(b->target, a);
  EXPECT_EQ(c->target, a);
  EXPECT_EQ(c->brain->target, a);
}

TEST_F(PilotTest, WithNoOtherFleetShipTheLastOneBecomesInactiveForGood) {
  World.PlayerShip = CreateShip();
  Ship* survivor = MakeFleetShip(Vec3(0, 0, 0));
  Ship* doomed = MakeFleetShip(Vec3(0, 0, 20000));
  survivor->target = survivor->brain->target = doomed;
  // The timer is ready from the start, so the absence of bolts at the end comes from the mode and
  // not from a cooldown.
  survivor->fireTimer = 10.0f;
  DestroyShip(doomed);
  UpdatePilots(0.1f);
  EXPECT_EQ(survivor->brain->mode, Inactive);
  EXPECT_EQ(survivor->target, nullptr);
  survivor->target = survivor->brain->target = World.PlayerShip;  // even a target no longer wakes it
  UpdatePilots(0.1f);
  EXPECT_EQ(survivor->brain->mode, Inactive);
  EXPECT_EQ(survivor->world, IdentityMatrix());
  EXPECT_EQ(CountBolts(), 0);
}

TEST_F(PilotTest, OnlyShipsFlownByTheAiAreTouched) {
  World.PlayerShip = CreateShip();
  // The player's ship gets all that an attack needs: mode, target and a ready timer. What keeps it
  // still is that the AI does not fly it.
  World.PlayerShip->brain->mode = Attack;
  World.PlayerShip->target = World.PlayerShip->brain->target = MakeFleetShip(Vec3(0, 5000, 10));
  // The target is taken from the AI as well, so no other ship can act in this pass and add bolts.
  World.PlayerShip->target->aiControlled = 0;
  World.PlayerShip->fireTimer = 10.0f;
  UpdatePilots(0.1f);
  EXPECT_EQ(World.PlayerShip->world, IdentityMatrix());
  EXPECT_EQ(World.PlayerShip->brain->mode, Attack);
  EXPECT_EQ(CountBolts(), 0);
}
