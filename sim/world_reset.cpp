/*
 * Walks each list once to take down its ships and bolts, then puts the globals back to their start
 * values.
 */
#include "sim/world_reset.h"

#include "sim/frame_stats.h"
#include "sim/player_controls.h"
#include "world/bolt.h"

void ResetWorld() {
  for (Ship* ship = ShipList.head; ship;) {
    Ship* following = ship->next;
    DestroyShip(ship);
    ship = following;
  }
  for (Bolt* bolt = BoltList.head; bolt;) {
    // Read first, as the bolt is deleted below.
    Bolt* following = bolt->next;
    RemoveBolt(bolt);
    delete bolt;
    bolt = following;
  }
  ShipList = ShipListHead{};
  BoltList = BoltListHead{};
  PlayerShip = nullptr;
  NextShipId = 1;
  FrameStats = FrameStatsCounters{};
  AiEnabled = 1;
  TargetKeyLatch = 0;
}
