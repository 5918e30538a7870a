#include "platform/game_controller.h"

#include <SDL.h>

#include <algorithm>
#include <new>

#include "platform/sdl/scripted_controller.h"
#include "platform/sdl/window_impl.h"

namespace {

static_assert(kHatUp == SDL_HAT_UP && kHatRight == SDL_HAT_RIGHT && kHatDown == SDL_HAT_DOWN &&
                  kHatLeft == SDL_HAT_LEFT,
              "a joystick's hat is taken as SDL gives it");

float StickAxis(Sint16 value) { return std::max(-1.0f, static_cast<float>(value) / 32767.0f); }
float TriggerAxis(Sint16 value) { return std::max(0.0f, static_cast<float>(value) / 32767.0f); }

// The first device SDL lists: a pad when SDL knows its layout (its game controller
// API), else a plain joystick. SDL finds devices plugged in or out while the
// joysticks are updated, which Read does every frame.
class SdlGameControllers final : public GameControllers {
 public:
  explicit SdlGameControllers(HWND mainWindow) : window(mainWindow) { script = ScriptedController::FromEnvironment(); }

  ~SdlGameControllers() override {
    Close();
    delete script;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  void Read(ControllerState* state) override {
    *state = ControllerState{};
    if (script != nullptr) script->Play();
    SDL_JoystickUpdate();
    if (joystick != nullptr && !SDL_JoystickGetAttached(joystick)) Close();
    if (joystick == nullptr) Open();
    // Like the keyboard, a device steers only the window that has the keyboard.
    if (joystick == nullptr || !WindowHasKeyboardFocus(window)) return;
    if (pad != nullptr) {
      ReadPad(state);
    } else {
      ReadJoystick(state);
    }
  }

 private:
  void Open() {
    const int count = SDL_NumJoysticks();
    // A device that would not open is tried again only when the devices change.
    if (count <= 0 || count == countWhenOpenFailed) return;
    for (int i = 0; i < count && joystick == nullptr; ++i) {
      if (SDL_IsGameController(i)) {
        pad = SDL_GameControllerOpen(i);
        if (pad != nullptr) joystick = SDL_GameControllerGetJoystick(pad);
      } else {
        joystick = SDL_JoystickOpen(i);
      }
    }
    countWhenOpenFailed = joystick == nullptr ? count : -1;
  }

  void Close() {
    if (pad != nullptr) {
      SDL_GameControllerClose(pad);
    } else if (joystick != nullptr) {
      SDL_JoystickClose(joystick);
    }
    pad = nullptr;
    joystick = nullptr;
  }

  void ReadPad(ControllerState* state) const {
    state->kind = ControllerKind::kPad;
    state->stickX = StickAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
    state->stickY = StickAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    state->leftTrigger = TriggerAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    state->rightTrigger = TriggerAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    const struct {
      SDL_GameControllerButton button;
      uint32_t bit;
    } buttons[] = {{SDL_CONTROLLER_BUTTON_A, kPadA},
                   {SDL_CONTROLLER_BUTTON_B, kPadB},
                   {SDL_CONTROLLER_BUTTON_START, kPadStart},
                   {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadDpadUp},
                   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDpadDown}};
    for (const auto& b : buttons)
      if (SDL_GameControllerGetButton(pad, b.button) != 0) state->buttons |= b.bit;
  }

  // X and Y are the first two axes; a third or later one, the last, is the throttle.
  void ReadJoystick(ControllerState* state) const {
    state->kind = ControllerKind::kJoystick;
    const int axes = SDL_JoystickNumAxes(joystick);
    if (axes >= 1) state->stickX = StickAxis(SDL_JoystickGetAxis(joystick, 0));
    if (axes >= 2) state->stickY = StickAxis(SDL_JoystickGetAxis(joystick, 1));
    if (axes >= 3) {
      state->hasThrottle = true;
      state->throttle = StickAxis(SDL_JoystickGetAxis(joystick, axes - 1));
    }
    const int buttons = std::min(SDL_JoystickNumButtons(joystick), 32);
    for (int i = 0; i < buttons; ++i)
      if (SDL_JoystickGetButton(joystick, i) != 0) state->buttons |= 1u << i;
    if (SDL_JoystickNumHats(joystick) > 0) state->hat = SDL_JoystickGetHat(joystick, 0);
  }

  HWND window;
  ScriptedController* script = nullptr;
  SDL_GameController* pad = nullptr;
  SDL_Joystick* joystick = nullptr;  // the pad's own, or the plain joystick
  int countWhenOpenFailed = -1;
};

}  // namespace

GameControllers* OpenGameControllers(HINSTANCE /*instance*/, HWND window) {
  // Every frame reads the devices itself; SDL's own per-device events would only
  // fill its queue. Background events keep SDL's state current while the window
  // is away; Read gives rest then.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return nullptr;
  SDL_JoystickEventState(SDL_IGNORE);
  SDL_GameControllerEventState(SDL_IGNORE);
  auto* controllers = new (std::nothrow) SdlGameControllers(window);
  if (controllers == nullptr) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  return controllers;
}
