#pragma once
// A virtual device that plays a script of axis and button values, for the end-to-end
// tests only: SDL attaches virtual devices inside its own process, so the program
// attaches one when DROVIK_TEST_CONTROLLER names a script. The file:
//
//   pad                         or: joystick AXES BUTTONS HATS
//   DELAY axis INDEX VALUE      VALUE -32768..32767 (a pad's triggers: -32768 released)
//   DELAY button INDEX 0|1
//   DELAY hat INDEX BITS        SDL's hat bits: 1 up, 2 right, 4 down, 8 left
//   DELAY detach                the device goes away
//   wait NAME                   the script stands until the file NAME exists
//
// DELAY is the seconds after the step before; a pad's indices are SDL's game
// controller axes and buttons. '#' starts a comment. A step with a delay is never
// played in the same frame as the one before it, so every value holds a frame at least.
#include <SDL.h>

#include <string>
#include <vector>

class ScriptedController {
 public:
  // Null without the variable; a script that cannot be read or attached says why on
  // standard error and gives null, and the program runs on without it.
  static ScriptedController* FromEnvironment();
  ~ScriptedController();

  // Plays the steps whose time has come; called once a frame before the devices are read.
  void Play();

 private:
  enum class Action { kAxis, kButton, kHat, kDetach, kWait };
  struct Step {
    Action action = Action::kAxis;
    double delay = 0.0;
    int index = 0;
    int value = 0;
    std::string file;  // kWait
  };

  ScriptedController() = default;
  bool Parse(const char* path);
  bool Attach();
  void Detach();
  bool Apply(const Step& step);  // false while the step must wait

  SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  int axes = 0, buttons = 0, hats = 0;
  std::vector<Step> steps;
  size_t next = 0;
  Uint64 previousAt = 0;  // milliseconds, when the step before was played
  SDL_Joystick* device = nullptr;
};
