/*
 * Reads a controller script once, attaches a virtual SDL joystick of the declared shape, then
 * plays the steps into it frame by frame. FromEnvironment runs Parse before Attach, because the
 * header line sets the type and counts that Attach gives SDL and that the steps are checked
 * against. Play walks the steps with an index and a clock restarted at each step played. After a
 * detach step the device is null, and later value steps pass without effect.
 */
#include "platform/sdl/scripted_controller.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr const char* kVariable = "DROVIK_TEST_CONTROLLER";
constexpr int kLineSize = 512;

void Complain(const char* path, int line, const char* what) {
  if (line > 0) {
    std::fprintf(stderr, "drovik: %s: %s line %d: %s\n", kVariable, path, line, what);
  } else {
    std::fprintf(stderr, "drovik: %s: %s: %s\n", kVariable, path, what);
  }
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

ScriptedController* ScriptedController::FromEnvironment() {
  const char* path = std::getenv(kVariable);
  if (path == nullptr || *path == '\0') return nullptr;
  std::unique_ptr<ScriptedController> script(new (std::nothrow) ScriptedController);
  if (!script || !script->Parse(path)) return nullptr;
  if (!script->Attach()) {
    Complain(path, 0, SDL_GetError());
    return nullptr;
  }
  // The first step's delay counts from here, after the device is attached.
  script->previousAt = SDL_GetTicks64();
  return script.release();
}

ScriptedController::~ScriptedController() { Detach(); }

bool ScriptedController::Parse(const char* path) {
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) {
    Complain(path, 0, "cannot be read");
    return false;
  }
  char text[kLineSize];
  int line = 0;
  bool headerRead = false;
  bool good = true;
  while (good && std::fgets(text, sizeof text, file) != nullptr) {
    ++line;
    if (char* comment = std::strchr(text, '#')) *comment = '\0';
    // As large as the line buffer, so the 511-character limit in the scans leaves room for the
    // terminator.
    char word[kLineSize] = {};
    if (std::sscanf(text, "%511s", word) != 1) continue;  // blank
    if (!headerRead) {
      headerRead = true;
      if (std::strcmp(word, "pad") == 0) {
        type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        axes = SDL_CONTROLLER_AXIS_MAX;
        buttons = SDL_CONTROLLER_BUTTON_MAX;
        // With no hats the highest allowed index is -1, so a pad's script is refused if it has a
        // hat step.
        hats = 0;
      } else if (std::sscanf(text, " joystick %d %d %d", &axes, &buttons, &hats) == 3 && InRange(axes, 0, 16) &&
                 InRange(buttons, 0, 32) && InRange(hats, 0, 4)) {
        type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
      } else {
        Complain(path, line, "expected \"pad\" or \"joystick AXES BUTTONS HATS\"");
        good = false;
      }
      continue;
    }
    Step step;
    char action[kLineSize] = {};
    char name[kLineSize] = {};
    // Tried first because a wait line has no leading delay. Its delay stays 0, so the file is
    // looked for as soon as the step is reached.
    if (std::sscanf(text, " wait %511s", name) == 1) {
      step.action = Action::kWait;
      step.file = name;
    } else if (std::sscanf(text, "%lf %511s", &step.delay, action) == 2 && step.delay >= 0.0 && step.delay < 3600.0) {
      // Skips the delay and the action and counts the numbers after them: "0.5 axis 1 -32768"
      // gives 2, with index 1 and value -32768. A detach needs none.
      const int values = std::sscanf(text, "%*f %*s %d %d", &step.index, &step.value);
      if (std::strcmp(action, "detach") == 0) {
        step.action = Action::kDetach;
      } else if (std::strcmp(action, "axis") == 0 && values == 2 && InRange(step.index, 0, axes - 1) &&
                 InRange(step.value, -32768, 32767)) {
        step.action = Action::kAxis;
      } else if (std::strcmp(action, "button") == 0 && values == 2 && InRange(step.index, 0, buttons - 1) &&
                 InRange(step.value, 0, 1)) {
        step.action = Action::kButton;
      } else if (std::strcmp(action, "hat") == 0 && values == 2 && InRange(step.index, 0, hats - 1) &&
                 InRange(step.value, 0, 15)) {
        step.action = Action::kHat;
      } else {
        good = false;
      }
    } else {
      good = false;
    }
    if (!good) {
      Complain(path, line, "not a step of this device");
    } else {
      steps.push_back(step);
    }
  }
  std::fclose(file);
  if (good && !headerRead) {
    Complain(path, 0, "is empty");
    good = false;
  }
  return good;
}

bool ScriptedController::Attach() {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
  const int index = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
  if (index >= 0) device = SDL_JoystickOpen(index);
  // A failed attach leaves the device null as a failed open does, so one test covers both and
  // gives the subsystem back.
  if (device == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return false;
  }
  // A virtual axis starts at 0, which on a trigger is half pulled.
  if (type == SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
    SDL_JoystickSetVirtualAxis(device, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(device, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  }
  return true;
}

void ScriptedController::Detach() {
  // Makes a second call harmless: after a detach step the destructor comes here again, and the
  // subsystem must be released only once.
  if (device == nullptr) return;
  // SDL detaches by device index, which shifts as devices come and go, so the instance id is taken
  // before closing and the index looked up from it.
  const SDL_JoystickID id = SDL_JoystickInstanceID(device);
  SDL_JoystickClose(device);
  device = nullptr;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == id) {
      SDL_JoystickDetachVirtual(i);
      break;
    }
  }
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

bool ScriptedController::Apply(const Step& step) {
  switch (step.action) {
    case Action::kWait:
      return access(step.file.c_str(), F_OK) == 0;
    case Action::kDetach:
      Detach();
      return true;
    case Action::kAxis:
      if (device != nullptr) SDL_JoystickSetVirtualAxis(device, step.index, static_cast<Sint16>(step.value));
      return true;
    case Action::kButton:
      if (device != nullptr) SDL_JoystickSetVirtualButton(device, step.index, static_cast<Uint8>(step.value));
      return true;
    case Action::kHat:
      if (device != nullptr) SDL_JoystickSetVirtualHat(device, step.index, static_cast<Uint8>(step.value));
      return true;
  }
  return true;
}

void ScriptedController::Play() {
  const Uint64 now = SDL_GetTicks64();
  bool playedOne = false;
  while (next < steps.size()) {
    const Step& step = steps[next];
    // After a step played at 1000 ms, a delay of 0.5 holds at 1490 and plays at 1510; the next
    // delay then counts from 1510, so lateness adds up. Steps without a delay follow in the same
    // frame.
    if (step.delay > 0.0 && (playedOne || static_cast<double>(now - previousAt) < step.delay * 1000.0)) return;
    // A wait whose file is absent leaves the index and the clock alone, so it is tried again next
    // frame, and the delay after it counts from the frame that found the file.
    if (!Apply(step)) return;
    previousAt = now;
    playedOne = true;
    ++next;
  }
}
