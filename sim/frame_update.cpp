/*
 * Runs one frame, ticking the timer before its elapsed time is passed to the simulation.
 */
#include "sim/frame_update.h"

#include "app/frame_timer.h"
#include "render/cockpit_view.h"
#include "render/scene_render.h"
#include "sim/simulation_step.h"
#include "world/game_state.h"

void UpdateFrame() {
  if (Objects.Timer) TickTimer(Objects.Timer);
  // Without a timer the step still runs, over zero seconds.
  StepSimulation(Objects.Timer ? Objects.Timer->elapsed : 0.0f);
  if (World.PlayerShip) UpdateCockpitView();
  RenderFrame(Objects.Camera);
}
