#include "sim/bolt_flight.h"

#include "sim/frame_stats.h"

namespace {

void FreeBolt(Bolt* bolt) {
  RemoveBolt(bolt);
  delete bolt;
}

}  // namespace

int32_t UpdateBolt(Bolt* bolt, float dt) {
  const Vec3 start = bolt->position;
  MoveAlongAxis(bolt, 2, dt * bolt->speed);
  const Vec3 end = bolt->position;
  bolt->age += dt;
  // The stretch of the last frame is not tested.
  if (bolt->age > bolt->lifetime) {
    FreeBolt(bolt);
    return -1;
  }

  for (Ship* ship = ShipList.head; ship;) {
    Ship* following = ship->next;  // the hit may destroy the ship
    if (TestBoltHit(start, end, ship)) {
      ship->hull -= bolt->damage;
      int32_t destroyed = -1;
      if (!(ship->hull > 0.0f)) {
        destroyed = ship->id;
        DestroyShip(ship);
      }
      FreeBolt(bolt);
      return destroyed;
    }
    ship = following;
  }
  return -1;
}

bool TestBoltHit(const Vec3& start, const Vec3& end, const Ship* ship) {
  ++FrameStats.LineSphereTests;
  // Only the end point is pre-tested, against a sphere about the model's origin.
  const Vec3 d = end - ship->position;
  if (!(D3DXVec3Dot(&d, &d) < ship->radius * ship->radius)) return false;

  ++FrameStats.LineObjectTests;
  if (!ship->mesh) return false;

  // The mesh stays as it is; the two points go into its space instead.
  Mat4 toModel;
  if (!D3DXMatrixInverse(&toModel, nullptr, &ship->world)) return false;
  Vec4 s4, e4;
  D3DXVec3Transform(&s4, &start, &toModel);
  D3DXVec3Transform(&e4, &end, &toModel);
  const Vec3 s(s4.x, s4.y, s4.z);
  const Vec3 dir = Vec3(e4.x, e4.y, e4.z) - s;  // not normalised: distances come in segment lengths

  BOOL hit = FALSE;
  float distance = 0.0f;
  if (FAILED(D3DXIntersect(ship->mesh, &s, &dir, &hit, nullptr, nullptr, nullptr, &distance)) || !hit) return false;
  if (distance > 1.0f) return false;  // the mesh lies beyond the end point
  ++FrameStats.LineObjectHits;
  return true;
}
