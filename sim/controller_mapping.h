#pragma once
// What the game controller asks of the player's ship in one frame, as a pure function
// of its snapshot and what it held the frame before. Rates are fractions of the keys'
// own; the player's controls (sim/player_controls.cpp) add them to the keys'.
#include "platform/game_controller.h"
#include "world/game_state.h"

constexpr float kControllerDeadZone = 0.15f;  // of a stick's or a trigger's travel
constexpr float kThrottleAxisMoved = 0.04f;   // 2% of the throttle's travel

struct ControllerCommands {
  float pitch = 0.0f;         // -1..1 of the keys' pitch rate; 1 is W's, nose down
  float roll = 0.0f;          // -1..1 of the keys' roll rate; 1 is A's, right side rising
  float throttle = 0.0f;      // -1..1 of the throttle keys' step this frame (a pad's triggers); 1 is Tab's
  bool setsSpeed = false;     // a joystick's throttle axis that has moved sets the speed
  float speed = 0.0f;         // to this share of the top speed: 0 pulled back .. 1 pushed forward
  bool fire = false;          // while held, under the guns' own volley rule
  bool nextTarget = false;    // once per press
  bool togglePilots = false;  // once per press
  int detailSteps = 0;        // 1: as the Up key once; -1: as Down
};

// The part of a stick's or trigger's deflection past the dead zone, scaled back to
// 0..1 with its sign.
float PastDeadZone(float deflection);

// Reads input->state and updates what input keeps of it for the next frame. A
// device that changed or went away starts afresh: a button held on the new one is a
// new press, and its throttle acts only once it has moved.
ControllerCommands MapController(ControllerInput* input);
