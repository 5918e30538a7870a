#include "render/visibility.h"

#include "world/game_state.h"

namespace {

constexpr float kNear = 1.0f;
constexpr float kFar = 100000.0f;
// A little wider than the projection's half-angle tangents.
constexpr double kHorizontalSlope = 0.553195;
constexpr double kVerticalSlope = 0.415;

}  // namespace

void IsVisible(SceneObject* object) {
  const Ship* player = World.PlayerShip;
  if (!player) return;

  const Vec3 d = object->position - player->position;
  const Vec3 right = player->world.Row(0), up = player->world.Row(1), forward = player->world.Row(2);
  // The coordinates are rounded to float; the sums and products against them are not.
  const double z = DotRoundedOnce(d, forward);
  const double y = DotRoundedOnce(d, up);
  const double x = DotRoundedOnce(d, right);
  const double r = object->radius;

  // Every test is written so that a NaN fails it.
  const bool inView = z + r > kNear && z + r < kFar && x - r < kHorizontalSlope * z && x + r > -kHorizontalSlope * z &&
                      y - r < kVerticalSlope * z && y + r > -kVerticalSlope * z;
  if (inView) {
    object->visible = 1;
    AddCount(&Frame.FrameStats.visibleObjects, 1);
  } else {
    object->visible = 0;
  }
}
