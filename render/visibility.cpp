#include "render/visibility.h"

#include "world/game_state.h"

namespace {

constexpr float kNear = 1.0f;
constexpr float kFar = 100000.0f;
// A little wider than the projection's half-angle tangents.
constexpr double kHorizontalSlope = 0.553195;
constexpr double kVerticalSlope = 0.415;

}  // namespace

ViewPoint ViewFrom(const SceneObject& eye) {
  return {eye.position, eye.world.Row(0), eye.world.Row(1), eye.world.Row(2)};
}

bool InView(const SceneObject& object, const ViewPoint& eye) {
  const Vec3 d = object.position - eye.position;
  // The coordinates are rounded to float; the sums and products against them are not.
  const double z = DotRoundedOnce(d, eye.forward);
  const double y = DotRoundedOnce(d, eye.up);
  const double x = DotRoundedOnce(d, eye.right);
  const double r = object.radius;

  // Every test is written so that a NaN fails it.
  return z + r > kNear && z + r < kFar && x - r < kHorizontalSlope * z && x + r > -kHorizontalSlope * z &&
         y - r < kVerticalSlope * z && y + r > -kVerticalSlope * z;
}

void IsVisible(SceneObject* object) {
  const Ship* player = World.PlayerShip;
  if (!player) return;
  if (InView(*object, ViewFrom(*player))) {
    object->visible = 1;
    AddCount(&Frame.FrameStats.visibleObjects, 1);
  } else {
    object->visible = 0;
  }
}
