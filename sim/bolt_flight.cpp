#include "sim/bolt_flight.h"

#include "world/game_state.h"

namespace {

void FreeBolt(Bolt* bolt) {
  RemoveBolt(bolt);
  delete bolt;
}

// The hit ship loses the bolt's damage and is destroyed once its hull is no longer above
// 0 (its id returned, else -1); the bolt is spent either way.
int32_t Strike(Bolt* bolt, Ship* ship) {
  ship->hull -= bolt->damage;
  int32_t destroyed = -1;
  if (!(ship->hull > 0.0f)) {
    destroyed = ship->id;
    DestroyShip(ship);
  }
  FreeBolt(bolt);
  return destroyed;
}

}  // namespace

bool FlyBolt(Bolt* bolt, float dt, Vec3* start, Vec3* end) {
  *start = bolt->position;
  MoveAlongAxis(bolt, 2, dt * bolt->speed);
  *end = bolt->position;
  bolt->age += dt;
  if (bolt->age > bolt->lifetime) {
    FreeBolt(bolt);
    return false;
  }
  return true;
}

bool BoltExpires(const Bolt& bolt, float dt) {
  const float age = bolt.age + dt;
  return age > bolt.lifetime;
}

int32_t UpdateBolt(Bolt* bolt, float dt) {
  Vec3 start, end;
  if (!FlyBolt(bolt, dt, &start, &end)) return -1;
  for (Ship* ship = World.ShipList.head; ship;) {
    Ship* following = ship->next;  // the hit may destroy the ship
    if (TestBoltHit(start, end, ship)) return Strike(bolt, ship);
    ship = following;
  }
  return -1;
}

int32_t UpdateBoltAmong(Bolt* bolt, float dt, ShipSpheres* spheres) {
  Vec3 start, end;
  if (!FlyBolt(bolt, dt, &start, &end)) return -1;
  const size_t hit = FirstShipMet(start, end, spheres, 0);
  return hit == spheres->count ? -1 : StrikeAmong(bolt, spheres, hit);
}

size_t FirstShipMet(const Vec3& start, const Vec3& end, ShipSpheres* spheres, size_t from) {
  for (;;) {
    const size_t i = FindSphereHit(*spheres, from, end);
    if (i == spheres->count) {
      // The walk pre-tests every ship in the list.
      AddCount(&Frame.FrameStats.LineSphereTests, spheres->live);
      return i;
    }
    if (TestBoltAgainstMesh(start, end, spheres->ships[i])) return i;
    from = i + 1;
  }
}

int32_t StrikeAmong(Bolt* bolt, ShipSpheres* spheres, size_t i) {
  // The walk stops at the ship hit, having pre-tested every ship up to it.
  AddCount(&Frame.FrameStats.LineSphereTests, ListPosition(*spheres, i) + 1);
  const int32_t destroyed = Strike(bolt, spheres->ships[i]);
  if (destroyed != -1) RemoveShipSphere(spheres, i);  // ids start at 1
  return destroyed;
}

bool TestBoltHit(const Vec3& start, const Vec3& end, const Ship* ship) {
  AddCount(&Frame.FrameStats.LineSphereTests, 1);
  // Only the end point is pre-tested, against a sphere about the model's origin.
  const Vec3& p = ship->position;
  if (!EndInsideSphere(end, p.x, p.y, p.z, ship->radius * ship->radius)) return false;
  return TestBoltAgainstMesh(start, end, ship);
}

bool TestBoltAgainstMesh(const Vec3& start, const Vec3& end, const Ship* ship) {
  AddCount(&Frame.FrameStats.LineObjectTests, 1);
  if (!SegmentMeetsMesh(start, end, ship)) return false;
  AddCount(&Frame.FrameStats.LineObjectHits, 1);
  return true;
}

bool SegmentMeetsMesh(const Vec3& start, const Vec3& end, const Ship* ship) {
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
  return !(distance > 1.0f);  // beyond 1 the mesh lies past the end point
}
