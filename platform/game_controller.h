#pragma once
// Game controllers beside the keyboard: the first pad or joystick the system offers,
// read once a frame as a snapshot. A pad has the common layout (two sticks, two
// triggers, A B X Y, Start, a D-pad); any other device is a plain joystick (a stick,
// perhaps a throttle, numbered buttons, a hat). sdl/game_controller.cpp on SDL's game
// controllers and joysticks; win32/game_controller.cpp on DirectInput 8;
// web/game_controller.cpp on the browser's Gamepad API.
#include <cstdint>

#include "platform/win32.h"

enum class ControllerKind : uint8_t { kNone, kPad, kJoystick };

// A pad's buttons, as bits of ControllerState::buttons.
constexpr uint32_t kPadA = 1u << 0;
constexpr uint32_t kPadB = 1u << 1;
constexpr uint32_t kPadStart = 1u << 2;
constexpr uint32_t kPadDpadUp = 1u << 3;
constexpr uint32_t kPadDpadDown = 1u << 4;
// A joystick's first hat, as bits of ControllerState::hat (SDL's own values).
constexpr uint8_t kHatUp = 1;
constexpr uint8_t kHatRight = 2;
constexpr uint8_t kHatDown = 4;
constexpr uint8_t kHatLeft = 8;

// Everything at rest when no device is there.
struct ControllerState {
  ControllerKind kind = ControllerKind::kNone;
  float stickX = 0.0f;        // -1 left .. 1 right: a pad's left stick, a joystick's X
  float stickY = 0.0f;        // -1 forward .. 1 back
  float leftTrigger = 0.0f;   // a pad's: 0 released .. 1 pulled
  float rightTrigger = 0.0f;  // a pad's: 0 released .. 1 pulled
  bool hasThrottle = false;   // a joystick with a throttle axis
  float throttle = 0.0f;      // -1 pushed forward .. 1 pulled back
  uint32_t buttons = 0;       // a pad: the kPad bits; a joystick: bit i is button i + 1
  uint8_t hat = 0;            // a joystick: the kHat bits
};

class GameControllers {
 public:
  virtual ~GameControllers() = default;
  // This frame's snapshot. A device that went away leaves it at rest; where the
  // system tells of devices plugged in while the program runs, the next one is taken up.
  virtual void Read(ControllerState* state) = 0;
};

// The controllers for the main window (DirectInput reads them while it is in the
// foreground); null when the system offers no controller support at all. The caller
// deletes it.
GameControllers* OpenGameControllers(HINSTANCE instance, HWND window);
