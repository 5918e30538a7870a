/*
 * Drives one frame, drawing last so that picture and HUD show what the step just produced.
 */
#include "sim/frame_update.h"

#include "app/frame_timer.h"
#include "render/cockpit_view.h"
#include "render/scene_render.h"
#include "sim/simulation_step.h"
#include "world/game_state.h"

void UpdateFrame() {
  if (Timer) TickTimer(Timer);
  StepSimulation(Timer ? Timer->elapsed : 0.0f);
  if (PlayerShip) UpdateCockpitView();
  RenderFrame(Camera);
}
