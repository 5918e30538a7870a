#include "sim/simulation_step.h"

#include "render/visibility.h"
#include "sim/bolt_flight.h"
#include "sim/pilot_ai.h"
#include "sim/player_controls.h"

namespace {

constexpr int32_t kPlayerShipId = 1;  // the first ship ever made

}  // namespace

void BoltPass(float dt) {
  if (!World.BoltList.head) return;
  // Kept from frame to frame so that its arrays are not allocated again; the ships stand
  // still until the ship pass.
  GatherShipSpheres(&Objects.BoltPassSpheres);
  for (Bolt* bolt = World.BoltList.head; bolt;) {
    Bolt* following = bolt->next;  // the bolt may be freed below
    IsVisible(bolt);
    // Should the player's ship ever be destroyed, nothing may use it afterwards.
    if (UpdateBoltAmong(bolt, dt, &Objects.BoltPassSpheres) == kPlayerShipId) World.PlayerShip = nullptr;
    AddCount(&Frame.FrameStats.boltsUpdated, 1);
    bolt = following;
  }
}

void ShipPass(float dt) {
  for (Ship* ship = World.ShipList.head; ship;) {
    Ship* following = ship->next;
    IsVisible(ship);
    ship->fireTimer += dt;
    AdvanceShip(ship, dt);
    AddCount(&Frame.FrameStats.shipsUpdated, 1);
    ship = following;
  }
}

void StepSimulation(float dt) {
  Frame.FrameStats = FrameStatsCounters{};
  // Bolts fired here move and are tested in this same frame.
  HandlePlayerKeys(dt);
  BoltPass(dt);
  // Bolts the pilots fire first move in the next frame.
  if (Frame.AiEnabled) UpdatePilots(dt);
  ShipPass(dt);
  // The player's ship looks out of itself and is never culled.
  if (World.ShipList.head) World.ShipList.head->visible = 1;
}
