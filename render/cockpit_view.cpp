#include "render/cockpit_view.h"

#include <cmath>
#include <cstdio>

#include "render/render_state.h"
#include "world/game_state.h"

void UpdateCockpitView() {
  const Ship* player = World.PlayerShip;
  if (!player || !Objects.Camera) return;  // objects whose memory could not be had stay null

  // The eye rides on the player's ship.
  Objects.Camera->world = player->world;
  Objects.Camera->position = player->position;

  const Ship* target = player->target;
  if (!target) return;  // the indicator and the target lines stay as they were

  const Vec3 d = target->position - player->position;
  std::snprintf(Render.TargetIdText, kHudTextSize, "Target ID: %i", target->id);
  std::snprintf(Render.DistanceText, kHudTextSize, "Distance: %0.1f", static_cast<double>(D3DXVec3Length(&d)));
  std::snprintf(Render.HullText, kHudTextSize, "Hull: %0.0f", static_cast<double>(target->hull));
  if (!Objects.TargetIndicator) return;

  const Vec3 right = player->world.Row(0);
  const Vec3 up = player->world.Row(1);
  const Vec3 forward = player->world.Row(2);
  const float b = D3DXVec3Dot(&right, &d);
  const float a = D3DXVec3Dot(&up, &d);

  Objects.TargetIndicator->world = Objects.Camera->world;
  Objects.TargetIndicator->position = Objects.Camera->position;

  // In double the squares can neither overflow nor underflow for any float a, b.
  const double inPlaneSquared = static_cast<double>(b) * b + static_cast<double>(a) * a;
  if (!(inPlaneSquared > 0.0) || !std::isfinite(inPlaneSquared)) {
    // The target lies on the line of flight (or is the player itself): no side to
    // point to, so the indicator sits straight ahead, unrolled. Positions that are
    // not numbers end up here too.
    MoveAlongAxis(Objects.TargetIndicator, 2, 100.0f);
    return;
  }
  const double s = 1.0 / std::sqrt(inPlaneSquared);
  const float bn = static_cast<float>(b * s);
  const float an = static_cast<float>(a * s);

  MoveAlongAxis(Objects.TargetIndicator, 0, 10.0f * bn);
  MoveAlongAxis(Objects.TargetIndicator, 1, 10.0f * an);
  MoveAlongAxis(Objects.TargetIndicator, 2, 100.0f);

  // Roll about the line of sight until the indicator's up axis points at the target's side.
  const Vec3 w = Objects.TargetIndicator->position - Objects.Camera->position;
  Vec3 rolledRight = Cross(w, forward);
  rolledRight /= D3DXVec3Length(&rolledRight);
  const Vec3 rolledUp = Cross(forward, rolledRight);
  Objects.TargetIndicator->world.SetRow(0, rolledRight);
  Objects.TargetIndicator->world.SetRow(1, rolledUp);
}
