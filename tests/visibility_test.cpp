/*
 * Checks how a sphere is culled against the view from the player's ship, through the two results
 * of IsVisible: the object's visible flag and the frame's count of visible objects. A table probes
 * the limits of the view with the ship unturned at the origin, where world and ship coordinates
 * agree; separate tests turn the ship, pass the ship itself or leave it out. State travels through
 * the globals World and Frame, so the ship must be set before the call, and the expected counts of
 * 0 and 1 need a counter that starts at zero.
 */
#include "render/visibility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "support/world_fixture.h"
#include "world/game_state.h"

namespace {

constexpr double kHorizontal = 0.553195;
constexpr double kVertical = 0.415;

// The floats on either side of a double bound.
float FloatBelow(double bound) {
  // The cast rounds to the nearest float, which may lie on either side of the bound or on it, so a
  // step is taken only when needed. For a bound of exactly 415 the cast gives 415 itself, and the
  // result is the next float down, about 414.99997.
  const float f = static_cast<float>(bound);
  return static_cast<double>(f) < bound ? f : std::nextafter(f, -std::numeric_limits<float>::infinity());
}
float FloatAbove(double bound) {
  const float f = static_cast<float>(bound);
  return static_cast<double>(f) > bound ? f : std::nextafter(f, std::numeric_limits<float>::infinity());
}

}  // namespace

struct ViewCase {
  const char* name;
  Vec3 at;  // in the player's frame; the player stands at the origin, unturned
  float radius;
  bool visible;
};

class Visibility : public WorldTest, public testing::WithParamInterface<ViewCase> {};

TEST_P(Visibility, TestsTheSphereAgainstTheViewOfThePlayersShip) {
  const ViewCase& c = GetParam();
  World.PlayerShip = CreateShip();
  SceneObject object;
  object.position = c.at;
  object.radius = c.radius;
  object.visible = c.visible ? 0 : 1;  // the test must write the flag either way
  IsVisible(&object);
  EXPECT_EQ(object.visible, c.visible ? 1 : 0);
  EXPECT_EQ(Frame.FrameStats.visibleObjects, c.visible ? 1 : 0);
}

constexpr float kZ = 1000.0f;
const float kNan = std::numeric_limits<float>::quiet_NaN();

// The near limit of 1 is itself outside. At the far end the sphere's far side counts: 99900 + 100
// reaches 100000 and is refused, 99000 + 999.5 is accepted. At the sides the near edge counts: 600
// - 50 = 550 lies within 553.195. Comparisons with NaN are false, so visibility must depend on
// comparisons that hold, not on the absence of one that fails.
INSTANTIATE_TEST_SUITE_P(
    Visibility, Visibility,
    testing::Values(ViewCase{"NearLimitExactly", {0, 0, 1.0f}, 0.0f, false},
                    ViewCase{"JustPastTheNearLimit", {0, 0, 1.01f}, 0.0f, true},
                    ViewCase{"FarSideExactlyAtTheFarLimit", {0, 0, 99900.0f}, 100.0f, false},
                    ViewCase{"FarSideJustInside", {0, 0, 99000.0f}, 999.5f, true},
                    ViewCase{"CentreInsideButFarSideBeyond", {0, 0, 99950.0f}, 100.0f, false},
                    ViewCase{"RightBoundJustInside", {FloatBelow(kHorizontal * kZ), 0, kZ}, 0.0f, true},
                    ViewCase{"RightBoundJustOutside", {FloatAbove(kHorizontal * kZ), 0, kZ}, 0.0f, false},
                    ViewCase{"LeftBoundJustInside", {-FloatBelow(kHorizontal * kZ), 0, kZ}, 0.0f, true},
                    ViewCase{"LeftBoundJustOutside", {-FloatAbove(kHorizontal * kZ), 0, kZ}, 0.0f, false},
                    ViewCase{"TopBoundJustInside", {0, FloatBelow(kVertical* kZ), kZ}, 0.0f, true},
                    ViewCase{"TopBoundJustOutside", {0, FloatAbove(kVertical* kZ), kZ}, 0.0f, false},
                    ViewCase{"BottomBoundJustInside", {0, -FloatBelow(kVertical* kZ), kZ}, 0.0f, true},
                    ViewCase{"BottomBoundJustOutside", {0, -FloatAbove(kVertical* kZ), kZ}, 0.0f, false},
                    ViewCase{"OutsideButSphereReachesIn", {600.0f, 0, kZ}, 50.0f, true},
                    ViewCase{"Behind", {0, 0, -500.0f}, 100.0f, false},
                    ViewCase{"BehindAndWide", {3000.0f, 3000.0f, -0.5f}, 1.0f, false},
                    ViewCase{"NotANumber", {kNan, 0, kZ}, 10.0f, false},
                    ViewCase{"RadiusNotANumber", {0, 0, kZ}, kNan, false}),
    [](const testing::TestParamInfo<ViewCase>& info) { return info.param.name; });

using VisibilityTest = WorldTest;

TEST_F(VisibilityTest, ThePlayersShipIsNotVisibleToItself) {
  World.PlayerShip = CreateShip();
  // Set beforehand so that the 0 below can only come from IsVisible.
  World.PlayerShip->visible = 1;
  IsVisible(World.PlayerShip);
  EXPECT_EQ(World.PlayerShip->visible, 0);
  EXPECT_EQ(Frame.FrameStats.visibleObjects, 0);
}

TEST_F(VisibilityTest, UsesThePlayersTurnedFrame) {
  World.PlayerShip = CreateShip();
  RotateAboutAxis(World.PlayerShip, std::numbers::pi_v<float> / 2.0f, 1);  // forward +x, right -z
  World.PlayerShip->position = Vec3(100.0f, 200.0f, 300.0f);
  MoveAlongAxis(World.PlayerShip, 2, 0.0f);
  SceneObject ahead, worldForward;
  ahead.radius = worldForward.radius = 10.0f;
  // In the ship's frame this offset is (0, 0, 2000), and the other one is (-2000, 0, 0), with no
  // depth at all. A test that ignored the ship's turn would give both answers the wrong way round.
  ahead.position = World.PlayerShip->position + Vec3(2000.0f, 0, 0);
  worldForward.position = World.PlayerShip->position + Vec3(0, 0, 2000.0f);  // off to the player's left
  IsVisible(&ahead);
  IsVisible(&worldForward);
  EXPECT_EQ(ahead.visible, 1);
  EXPECT_EQ(worldForward.visible, 0);
  EXPECT_EQ(Frame.FrameStats.visibleObjects, 1);
}

TEST_F(VisibilityTest, WithoutAPlayerShipNothingChanges) {
  SceneObject object;
  object.position = Vec3(0, 0, -100.0f);  // would be culled
  object.visible = 1;
  // A count other than zero shows up a reset as well as an increment.
  Frame.FrameStats.visibleObjects = 7;
  IsVisible(&object);
  EXPECT_EQ(object.visible, 1);
  EXPECT_EQ(Frame.FrameStats.visibleObjects, 7);
}
