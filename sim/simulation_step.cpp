#include "sim/simulation_step.h"

#include "sim/pilot_ai.h"
#include "sim/player_controls.h"
#include "world/game_state.h"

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
