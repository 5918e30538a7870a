// The eye on the player's ship, the HUD's target lines and the target indicator.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/cockpit_view.h"
#include "render/scene_render.h"
#include "support/scene_fixture.h"

namespace {

struct Axes {
  Vec3 right, up, forward;
};

// Two orientations of the player: the world's axes, and one turned so that no
// axis lines up with the world's (right x up = forward in both).
const Axes kIdentity{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// Right is -z, up is +x and forward is -y. Code that used a world axis in place of the ship's
// would pass with the first set and fail with this one.
const Axes kTurned{{0, 0, -1}, {1, 0, 0}, {0, -1, 0}};

// Turns an offset in the player's frame into a world direction. It adds no position, so callers
// add the ship's place themselves.
Vec3 Combine(const Axes& axes, float r, float u, float f) { return axes.right * r + axes.up * u + axes.forward * f; }

bool IsFinite(const Mat4& m) {
  for (const auto& row : m.m)
    for (float v : row)
      if (!std::isfinite(v)) return false;
  return true;
}

void ExpectNear(const Vec3& actual, const Vec3& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

class CockpitTest : public SceneFixture {
 protected:
  // Sets the three axis rows before the position. The axes must be perpendicular and of length
  // one, as both sets above are.
  void Orient(SceneObject* object, const Axes& axes, const Vec3& position) {
    object->world.SetRow(0, axes.right);
    object->world.SetRow(1, axes.up);
    object->world.SetRow(2, axes.forward);
    Place(object, position);
  }
};

struct IndicatorCase {
  const char* name;
  Vec3 target;  // in the player's frame: right, up, forward
  // Expected, in the player's frame: the shift of the indicator from the centre
  // of the view, and its rolled right and up axes.
  float shiftRight, shiftUp;
  Vec3 rolledRight, rolledUp;
};
// Lets a failure print the case's name. The test library finds it through the type, so it must
// stay in the same namespace.
void PrintTo(const IndicatorCase& c, std::ostream* os) { *os << c.name; }

class IndicatorTest : public CockpitTest, public ::testing::WithParamInterface<std::tuple<IndicatorCase, bool>> {};

// Runs each case in both orientations. Targets and expected values are given in the player's frame
// and carried into the world by Combine, so one table serves both.
TEST_P(IndicatorTest, IndicatorSitsAheadShiftedAndRolledTowardTheTarget) {
  const IndicatorCase& c = std::get<0>(GetParam());
  const Axes& axes = std::get<1>(GetParam()) ? kTurned : kIdentity;
  const Vec3 p(100, -200, 300);
  Orient(World.PlayerShip, axes, p);
  Ship* target = AddShip(p + Combine(axes, c.target.x, c.target.y, c.target.z));
  World.PlayerShip->target = target;

  UpdateCockpitView();

  // The eye takes the ship's matrix unchanged, so it is compared exactly; only the indicator needs
  // a tolerance.
  EXPECT_EQ(camera.world, World.PlayerShip->world);
  EXPECT_EQ(camera.position, p);
  const Mat4& w = indicator.world;
  // Fatal, so that a NaN is reported as such and not as a row of failed comparisons.
  ASSERT_TRUE(IsFinite(w));
  // The indicator stays 100 ahead of the eye, shifted by 10 toward the target's side.
  ExpectNear(indicator.position, p + Combine(axes, c.shiftRight, c.shiftUp, 100), "position");
  EXPECT_EQ(w.Row(3), indicator.position);
  ExpectNear(w.Row(0), Combine(axes, c.rolledRight.x, c.rolledRight.y, c.rolledRight.z), "right");
  ExpectNear(w.Row(1), Combine(axes, c.rolledUp.x, c.rolledUp.y, c.rolledUp.z), "up");
  // The roll turns about the forward axis, so that row stays exactly the player's.
  EXPECT_EQ(w.Row(2), axes.forward);
  // The last column must stay 0, 0, 0, 1 for the matrix to remain a plain rotation and shift.
  for (int row = 0; row < 3; ++row) EXPECT_EQ(w.m[row][3], 0.0f);
  EXPECT_EQ(w.m[3][3], 1.0f);
}

// Only the sideways part of the target's offset counts. For "Diagonal" it is (30, 40), of length
// 50: divided by that it gives the up axis (0.6, 0.8), and times 10 the shift (6, 8). The right
// axis is the up axis turned a quarter, (0.8, -0.6). "BehindLeft" and "FrontLeft" differ only in
// the forward part and so agree. On the forward line the sideways length is 0, which cannot be
// divided by, so the player's axes are used as they are.
INSTANTIATE_TEST_SUITE_P(
    Targets, IndicatorTest,
    ::testing::Combine(::testing::Values(
                           // Straight to the right: 10 right of the centre, top pointing right.
                           IndicatorCase{"Right", {200, 0, 500}, 10, 0, {0, -1, 0}, {1, 0, 0}},
                           // Straight above: 10 above the centre, not rolled.
                           IndicatorCase{"Above", {0, 300, 50}, 0, 10, {1, 0, 0}, {0, 1, 0}},
                           // Straight below: rolled half a turn.
                           IndicatorCase{"Below", {0, -300, 50}, 0, -10, {-1, 0, 0}, {0, -1, 0}},
                           // Behind and to the left: placed as a target in front and to the left.
                           IndicatorCase{"BehindLeft", {-400, 0, -1000}, -10, 0, {0, 1, 0}, {-1, 0, 0}},
                           IndicatorCase{"FrontLeft", {-400, 0, 1000}, -10, 0, {0, 1, 0}, {-1, 0, 0}},
                           // Up and to the right at 3 : 4.
                           IndicatorCase{"Diagonal", {30, 40, 70}, 6, 8, {0.8f, -0.6f, 0}, {0.6f, 0.8f, 0}},
                           // On the forward line there is no side: straight ahead with the player's axes.
                           IndicatorCase{"OnTheForwardLine", {0, 0, 1000}, 0, 0, {1, 0, 0}, {0, 1, 0}},
                           IndicatorCase{"BehindOnTheLine", {0, 0, -1000}, 0, 0, {1, 0, 0}, {0, 1, 0}}),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<IndicatorCase, bool>>& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Turned" : "Identity");
    });

TEST_F(CockpitTest, OwnShipAsTargetGivesZeroDistanceAndNoNaN) {
  Orient(World.PlayerShip, kTurned, {5, 5, 5});
  // The offset is zero in every direction, so neither the distance nor the side may lead to a
  // division by zero.
  World.PlayerShip->target = World.PlayerShip;

  UpdateCockpitView();

  EXPECT_STREQ(Render.DistanceText, "Distance: 0.0");
  EXPECT_TRUE(IsFinite(indicator.world));
  // Forward is -y, so the indicator belongs at (5, -95, 5).
  ExpectNear(indicator.position, Vec3(5, 5, 5) + kTurned.forward * 100, "position");
  EXPECT_EQ(indicator.world.Row(0), kTurned.right);
  EXPECT_EQ(indicator.world.Row(1), kTurned.up);
}

struct TextCase {
  const char* name;
  Vec3 offset;
  float hull;
  const char* distance;
  const char* hullText;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TargetTextTest : public CockpitTest, public ::testing::WithParamInterface<TextCase> {};

// Distance to one decimal, hull to a whole number.
TEST_P(TargetTextTest, TargetLinesShowIdDistanceAndHull) {
  const TextCase& c = GetParam();
  Place(World.PlayerShip, {1000, 2000, 3000});
  Ship* target = AddShip(World.PlayerShip->position + c.offset);
  target->hull = c.hull;
  World.PlayerShip->target = target;

  UpdateCockpitView();

  EXPECT_EQ(std::string(Render.TargetIdText), "Target ID: " + std::to_string(target->id));
  EXPECT_STREQ(Render.DistanceText, c.distance);
  EXPECT_STREQ(Render.HullText, c.hullText);
}

// An offset of (3, 4, 0) makes 5.0 and 12.36 rounds to 12.4. Hulls of 69.6 and 70.4 both show as
// 70, so the number is rounded and not cut off. The distance keeps its decimal even when large,
// and a hull below zero keeps its sign.
INSTANTIATE_TEST_SUITE_P(Rounding, TargetTextTest,
                         ::testing::Values(TextCase{"Whole", {3, 4, 0}, 100, "Distance: 5.0", "Hull: 100"},
                                           TextCase{"RoundsUp", {0, 0, 12.36f}, 69.6f, "Distance: 12.4", "Hull: 70"},
                                           TextCase{"RoundsDown", {0, -0.04f, 0}, 70.4f, "Distance: 0.0", "Hull: 70"},
                                           TextCase{
                                               "Large", {30000, 0, 40000}, 65000, "Distance: 50000.0", "Hull: 65000"},
                                           TextCase{"NegativeHull", {1, 0, 0}, -20, "Distance: 1.0", "Hull: -20"}),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST_F(CockpitTest, DestroyedTargetLeavesLinesAndIndicatorWhereTheyWere) {
  World.PlayerShip->speed = 0;
  Ship* target = AddShip({300, 0, 400});
  target->hull = 40;
  World.PlayerShip->target = target;
  UpdateCockpitView();
  // Copied into strings, because the next update could write over the same text in Render.
  const std::string id = Render.TargetIdText, distance = Render.DistanceText, hull = Render.HullText;
  const Mat4 indicatorWorld = indicator.world;
  const Vec3 indicatorPosition = indicator.position;

  DestroyShip(target);
  // Destroying a ship must also clear the player's pointer to it, or the next update would read a
  // ship that is gone.
  ASSERT_EQ(World.PlayerShip->target, nullptr);
  // Moved on purpose: had the distance or the indicator been worked out again, it would now differ
  // from the saved values.
  Place(World.PlayerShip, {0, 0, 2000});  // the player flies on
  UpdateCockpitView();

  EXPECT_EQ(camera.position, World.PlayerShip->position) << "the eye still follows the ship";
  EXPECT_EQ(camera.world, World.PlayerShip->world);
  EXPECT_EQ(Render.TargetIdText, id);
  EXPECT_EQ(Render.DistanceText, distance);
  EXPECT_EQ(Render.HullText, hull);
  EXPECT_EQ(indicator.world, indicatorWorld);
  EXPECT_EQ(indicator.position, indicatorPosition);

  // A new target resumes both.
  Ship* next = AddShip({0, 500, 2000});
  World.PlayerShip->target = next;
  UpdateCockpitView();
  EXPECT_EQ(std::string(Render.TargetIdText), "Target ID: " + std::to_string(next->id));
  EXPECT_STREQ(Render.DistanceText, "Distance: 500.0");
  // The new target is 500 straight above the player at z = 2000, so the indicator goes 10 up and
  // 100 ahead.
  ExpectNear(indicator.position, Vec3(0, 10, 2100), "position");
}

TEST_F(CockpitTest, WithoutATargetOnlyTheEyeMoves) {
  Place(World.PlayerShip, {7, 8, 9});
  // Put at a known place first, so that any move by the update would show.
  Place(&indicator, {1, 1, 1});
  const Mat4 indicatorWorld = indicator.world;

  UpdateCockpitView();

  EXPECT_EQ(camera.world, World.PlayerShip->world);
  EXPECT_EQ(indicator.world, indicatorWorld);
  EXPECT_STREQ(Render.TargetIdText, "");
  EXPECT_STREQ(Render.DistanceText, "");
  EXPECT_STREQ(Render.HullText, "");
}

TEST_F(CockpitTest, WithoutAPlayerShipTheEyeStaysWhereItWas) {
  Place(&camera, {4, 5, 6});
  const Mat4 cameraWorld = camera.world;
  // Kept so that the pointer can be put back at the end; setting World.PlayerShip to null does not
  // free the ship.
  Ship* player = World.PlayerShip;
  World.PlayerShip = nullptr;

  UpdateCockpitView();

  // A check that lets the test go on when it fails, so the player's ship is restored either way.
  EXPECT_EQ(camera.world, cameraWorld);
  World.PlayerShip = player;
}

}  // namespace
