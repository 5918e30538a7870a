#pragma once
// Ships, their pilots and the list that owns them.
#include <cstdint>

#include "world/scene_object.h"

struct Ship;

// A target: reads and assigns as a plain Ship*, and the ship it names keeps a list of
// every link naming it, so that destroying a ship clears them without visiting the fleet.
class TargetLink {
 public:
  TargetLink() = default;
  TargetLink(const TargetLink&) = delete;
  ~TargetLink() { Set(nullptr); }
  TargetLink& operator=(Ship* ship) {
    Set(ship);
    return *this;
  }
  TargetLink& operator=(const TargetLink& other) {  // the target, not the links
    Set(other.ship_);
    return *this;
  }
  operator Ship*() const { return ship_; }
  Ship* operator->() const { return ship_; }

 private:
  friend struct Ship;
  void Set(Ship* ship);
  Ship* ship_ = nullptr;
  TargetLink* prev_ = nullptr;  // among the links naming ship_
  TargetLink* next_ = nullptr;
};

enum PilotMode : int32_t { Inactive = 0, Attack = 1, BreakAway = 2 };

struct PilotBrain {
  int32_t mode = Inactive;  // a PilotMode
  TargetLink target;        // for a fleet ship the same as its ship's target; null when none
};

// A ship starts a cache line, so that the axis rows its pilot turns (the world matrix's
// first three) share no line with its position, which other ships' pilots read meanwhile.
struct alignas(64) Ship : SceneObject {
  // Made with the defaults, given the next id and appended at the tail of ShipList.
  // When the brain cannot be had the ship takes no id and stays out of the list
  // (brain null); CreateShip then gives it back.
  Ship();
  ~Ship() override;
  Ship(const Ship&) = delete;
  Ship& operator=(const Ship&) = delete;

  float fireTimer = 0.0f;         // seconds since the ship last fired
  float hull = 100.0f;            // hit points; destroyed once no longer above 0
  float speed = 0.0f;             // world units per second along the forward axis
  int aiControlled = 0;           // 1 for a fleet ship
  TargetLink target;              // null when none
  PilotBrain* brain;              // owned
  TargetLink* namedBy = nullptr;  // the first of the targets (ships' and brains') naming this ship
  Ship* prev = nullptr;
  Ship* next = nullptr;
};

struct ShipListHead {
  Ship* head = nullptr;
  Ship* tail = nullptr;
  // Set by whoever keeps the list's order in an array (sim/list_order.h) and put back to
  // 0 whenever a ship leaves, so that a kept order is used only while it still holds.
  uint64_t revision = 0;
  uint64_t appends = 0;  // ships linked at the tail so far
};

// A new ship at the tail of ShipList, or null when its memory could not be had.
Ship* CreateShip();
// Unlinks the ship, clears every target (ship and brain) that named it and frees it with its brain.
void DestroyShip(Ship* ship);
// Destroys every ship of ShipList in one pass, leaving it empty.
void DestroyAllShips();
// Moves the ship dt * speed along its forward axis.
void AdvanceShip(Ship* ship, float dt);
// Makes count fleet ships at random places, sharing model's mesh and materials (null:
// ships without a model). The fleet stops growing at the first ship that cannot be had;
// returns how many were made.
int32_t SpawnFleet(int32_t count, const SceneObject* model);
// Gives every ship of ShipList a random target among the first count ships.
void AssignTargets(int32_t count);
