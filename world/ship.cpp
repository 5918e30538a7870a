#include "world/ship.h"

#include <cstddef>
#include <memory>
#include <new>

#include "platform/contract.h"
#include "world/game_state.h"
#include "world/random.h"

namespace {

constexpr float kFleetHull = 100.0f;
constexpr float kFleetSpeed = 4000.0f;
constexpr int kSpawnSpan = 30000;  // fleet coordinates lie in [-15000, 15000)
constexpr int kSpawnOffset = kSpawnSpan / 2;

float SpawnOffset() { return static_cast<float>(Rand() % kSpawnSpan - kSpawnOffset); }

}  // namespace

Ship::Ship() : brain(new (std::nothrow) PilotBrain) {
  if (!brain) return;
  id = World.NextShipId++;
  prev = World.ShipList.tail;
  if (World.ShipList.head)
    World.ShipList.tail->next = this;
  else
    World.ShipList.head = this;
  World.ShipList.tail = this;
  ++World.ShipList.appends;
}

void TargetLink::Set(Ship* ship) {
  if (ship == ship_) return;
  if (ship_) {
    if (prev_)
      prev_->next_ = next_;
    else
      ship_->namedBy = next_;
    if (next_) next_->prev_ = prev_;
  }
  ship_ = ship;
  prev_ = nullptr;
  next_ = nullptr;
  if (ship) {
    next_ = ship->namedBy;
    if (next_) next_->prev_ = this;
    ship->namedBy = this;
  }
}

// Nothing may name a freed ship, however it is freed.
Ship::~Ship() {
  while (namedBy) namedBy->Set(nullptr);
  delete brain;
}

Ship* CreateShip() {
  Ship* ship = new (std::nothrow) Ship;
  if (ship && !ship->brain) {
    delete ship;
    return nullptr;
  }
  return ship;
}

void DestroyShip(Ship* ship) {
  DROVIK_ASSERT(ship->prev ? ship->prev->next == ship : World.ShipList.head == ship, "the ship is not in ShipList");
  DROVIK_ASSERT(ship->next ? ship->next->prev == ship : World.ShipList.tail == ship, "the ship is not in ShipList");
  if (ship->next) ship->next->prev = ship->prev;
  if (ship->prev) ship->prev->next = ship->next;
  if (World.ShipList.head == ship) World.ShipList.head = ship->next;
  if (World.ShipList.tail == ship) World.ShipList.tail = ship->prev;
  World.ShipList.revision = 0;
  // Its destruction clears the targets naming it, ships' and brains' alike: the player's
  // target key moves only the ship's own, so a brain may name a ship its ship does not.
  // The model is only borrowed from FleetModel.
  delete ship;
}

void DestroyAllShips() {
  // The neighbours go too, so the list's links are left as they are until the end.
  for (Ship* ship = World.ShipList.head; ship;) {
    Ship* following = ship->next;
    delete ship;
    ship = following;
  }
  World.ShipList = ShipListHead{};
}

void AdvanceShip(Ship* ship, float dt) { MoveAlongAxis(ship, 2, dt * ship->speed); }

int32_t SpawnFleet(int32_t count, const SceneObject* model) {
  for (int32_t i = 0; i < count; ++i) {
    Ship* ship = CreateShip();
    // Out of memory: go on with the fleet made so far, whose size AssignTargets
    // then takes its remainder by.
    if (!ship) return i;
    ship->hull = kFleetHull;
    ship->brain->mode = Attack;
    ship->aiControlled = 1;
    if (model) {
      ship->mesh = model->mesh;
      ship->materials = model->materials;
      ship->textures = model->textures;
      ship->materialCount = model->materialCount;
      ship->radius = model->radius;
    }
    // Three draws in this order: the positions of a seed depend on it.
    const float a = SpawnOffset();
    const float b = SpawnOffset();
    const float c = SpawnOffset();
    MoveAlongAxis(ship, 0, a);
    MoveAlongAxis(ship, 1, b);
    MoveAlongAxis(ship, 2, c);
    ship->speed = kFleetSpeed;
  }
  return count > 0 ? count : 0;
}

void AssignTargets(int32_t count) {
  if (count < 1) return;  // no ship to choose from, and no remainder to take
  // The list's first count ships in an array, so that each pick is one look-up; a
  // pick beyond the end of the list is no target.
  size_t listed = 0;
  for (const Ship* s = World.ShipList.head; s && listed < static_cast<size_t>(count); s = s->next) ++listed;
  std::unique_ptr<Ship*[]> byPlace(new (std::nothrow) Ship*[listed > 0 ? listed : 1]);
  if (!byPlace) {
    // Without the memory, the same picks by walking the list.
    for (Ship* s = World.ShipList.head; s; s = s->next) {
      int k = Rand() % count;
      Ship* t = World.ShipList.head;
      while (t && k-- > 0) t = t->next;
      s->target = t;
      s->brain->target = t;
    }
    return;
  }
  size_t place = 0;
  for (Ship* s = World.ShipList.head; place < listed; s = s->next) byPlace[place++] = s;
  for (Ship* s = World.ShipList.head; s; s = s->next) {
    const auto k = static_cast<size_t>(Rand() % count);
    Ship* t = k < listed ? byPlace[k] : nullptr;
    s->target = t;
    s->brain->target = t;
  }
}
