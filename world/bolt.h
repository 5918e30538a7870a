#pragma once
// Bolts: straight-flying shots, fired in pairs, owned by BoltList.
#include "world/ship.h"

struct Bolt : SceneObject {
  // Placed at the shooter's gun (x right, y up, z forward in the shooter's frame)
  // and appended at the tail of BoltList.
  Bolt(const Ship* shooter, const Vec3& gun);

  float speed = 20000.0f;  // units per second along the forward axis
  float damage = 30.0f;    // hull taken from the ship it hits
  float lifetime = 1.0f;   // seconds the bolt may fly
  float age = 0.0f;        // seconds flown so far
  Bolt* prev = nullptr;
  Bolt* next = nullptr;
};

struct BoltListHead {
  Bolt* head = nullptr;
  Bolt* tail = nullptr;
  // As ShipListHead's: 0 again whenever a bolt leaves.
  uint64_t revision = 0;
  uint64_t appends = 0;  // bolts linked at the tail so far
};

// Whether FireVolley would fire: the shooter's fireTimer exceeds 0.3 s.
bool VolleyReady(const Ship* shooter);
// Fires the shooter's two guns, right-hand first, when its fireTimer exceeds 0.3 s.
void FireVolley(Ship* shooter);
// Unlinks the bolt; the caller frees it.
void RemoveBolt(Bolt* bolt);
// The bolts in BoltList.
int32_t CountBolts();
