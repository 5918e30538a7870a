#pragma once
// The fleet fighting on its own, headless: no window, no device, no keys, a fixed frame
// time. Tests and benchmarks use it; it runs the frame's own simulation step.
#include <cstdint>

#include "world/scene_object.h"

struct BattleSummary {
  int32_t frames = 0;
  int32_t fleetShipsAtStart = 0;
  int32_t fleetShipsLeft = 0;  // alive after the last frame
  int32_t boltsLeft = 0;       // in flight after the last frame
  int32_t mostBoltsInFlight = 0;
  int64_t boltsUpdated = 0;  // the counters, summed over every frame
  int64_t lineSphereTests = 0;
  int64_t lineObjectTests = 0;
  int64_t lineObjectHits = 0;
  bool allFinite = true;  // no ship or bolt position ever became NaN or infinite
  uint64_t hash = 0;      // of the whole world after the last frame
};

// An empty world filled with the player's ship (hull 65000, speed 4000, as at start-up)
// and fleetShips fleet ships placed and targeted from seed, borrowing fleetModel's model
// (null: ships without a mesh, which no bolt can hit). ShipCount and FleetModel are
// neither read nor changed.
void BuildBattle(int32_t fleetShips, uint32_t seed, SceneObject* fleetModel);
// A summary of the battle just built: its fleet counted, nothing run yet.
BattleSummary StartBattleSummary();
// Runs frames of the simulation step at the fixed dt with no key held, adding to summary.
void RunBattleFrames(int32_t frames, float dt, BattleSummary* summary);
// Adds the frame the simulation step has just run to summary: its counters, and whether
// every position stayed finite.
void CountBattleFrame(BattleSummary* summary);
// Writes the fleet ships and bolts left and the world's hash as they stand into summary.
void FinishBattleSummary(BattleSummary* summary);
// A hash of every ship and bolt: ids, poses, hulls, speeds, timers, modes, targets, ages.
uint64_t HashWorld();
// Builds, runs and summarises a battle, then empties the world again.
BattleSummary RunBattle(int32_t fleetShips, uint32_t seed, SceneObject* fleetModel, int32_t frames, float dt);
