/*
 * Creates bolts at a ship's two guns and keeps them in a doubly linked list in firing order.
 * FireVolley checks the timer, then each Bolt constructor places the bolt and links it at the
 * tail, so no caller has to add it. RemoveBolt only unlinks.
 */
#include "world/bolt.h"

#include <new>

#include "platform/contract.h"
#include "world/game_state.h"

namespace {

// A timer of 0.3f widens to about 0.30000001, so it already passes the strict test; a float
// constant here would refuse it.
constexpr double kVolleyInterval = 0.3;  // seconds between volleys
constexpr float kBoltRadius = 100.0f;    // only the visibility test uses it
const Vec3 kRightGun(60.0f, -5.0f, 100.0f);
const Vec3 kLeftGun(-60.0f, -5.0f, 100.0f);

// BoltList owns the bolt; a bolt whose memory cannot be had is simply not fired.
void FireBolt(const Ship* shooter, const Vec3& gun) {
  // On a failed allocation the constructor never runs, so the list stays untouched.
  Bolt* bolt = new (std::nothrow) Bolt(shooter, gun);
  static_cast<void>(bolt);
}

}  // namespace

Bolt::Bolt(const Ship* shooter, const Vec3& gun) {
  world = shooter->world;
  position = shooter->position;

  const Vec3 right = world.Row(0), up = world.Row(1), forward = world.Row(2);
  const Vec3 offset = right * gun.x + up * gun.y + forward * gun.z;
  position += offset;
  Mat4 shift;
  D3DXMatrixTranslation(&shift, offset.x, offset.y, offset.z);
  // Multiplying on the right adds the world-space offset to the translation row and leaves the
  // axes unturned.
  D3DXMatrixMultiply(&world, &world, &shift);
  radius = kBoltRadius;

  prev = World.BoltList.tail;
  if (World.BoltList.head)
    World.BoltList.tail->next = this;
  else
    World.BoltList.head = this;
  World.BoltList.tail = this;
  ++World.BoltList.appends;
}

// The float timer is widened and compared with the double interval, strictly.
bool VolleyReady(const Ship* shooter) { return static_cast<double>(shooter->fireTimer) > kVolleyInterval; }

void FireVolley(Ship* shooter) {
  if (!VolleyReady(shooter)) return;
  FireBolt(shooter, kRightGun);
  FireBolt(shooter, kLeftGun);
  // Restarts the wait even if a bolt could not be allocated.
  shooter->fireTimer = 0.0f;
}

void RemoveBolt(Bolt* bolt) {
  DROVIK_ASSERT(bolt->prev ? bolt->prev->next == bolt : World.BoltList.head == bolt, "the bolt is not in BoltList");
  DROVIK_ASSERT(bolt->next ? bolt->next->prev == bolt : World.BoltList.tail == bolt, "the bolt is not in BoltList");
  if (bolt->next) bolt->next->prev = bolt->prev;
  if (bolt->prev) bolt->prev->next = bolt->next;
  // Removing the only bolt leaves head and tail both null.
  if (World.BoltList.head == bolt) World.BoltList.head = bolt->next;
  if (World.BoltList.tail == bolt) World.BoltList.tail = bolt->prev;
  World.BoltList.revision = 0;
}

int32_t CountBolts() {
  int32_t count = 0;
  for (const Bolt* bolt = World.BoltList.head; bolt; bolt = bolt->next) ++count;
  return count;
}
