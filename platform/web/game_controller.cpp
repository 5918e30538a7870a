#include "platform/game_controller.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <new>
#include <string_view>

#include "platform/web/page.h"

namespace {

// The browser's gamepads, sampled once a frame: the first connected one, a pad when
// the browser maps it to the standard layout, else a plain joystick.
class PageGameControllers final : public GameControllers {
 public:
  void Read(ControllerState* state) override {
    *state = ControllerState{};
    // Like the keyboard, a device steers only while the page has the keyboard.
    if (!PageHasKeyboard() || emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    const int count = emscripten_get_num_gamepads();
    for (int i = 0; i < count; ++i) {
      if (emscripten_get_gamepad_status(i, &pad) != EMSCRIPTEN_RESULT_SUCCESS || !pad.connected) continue;
      if (std::string_view(pad.mapping) == "standard") {
        ReadPad(state);
      } else {
        ReadJoystick(state);
      }
      return;
    }
  }

 private:
  static float Axis(double value) { return std::clamp(static_cast<float>(value), -1.0f, 1.0f); }
  bool Pressed(int button) const { return button < pad.numButtons && pad.digitalButton[button]; }

  // The standard layout: the left stick is axes 0 and 1, the triggers buttons 6 and 7,
  // A, B, Start and the D-pad's up and down buttons 0, 1, 9, 12 and 13.
  void ReadPad(ControllerState* state) const {
    state->kind = ControllerKind::kPad;
    if (pad.numAxes >= 2) {
      state->stickX = Axis(pad.axis[0]);
      state->stickY = Axis(pad.axis[1]);
    }
    if (pad.numButtons > 7) {
      state->leftTrigger = std::clamp(static_cast<float>(pad.analogButton[6]), 0.0f, 1.0f);
      state->rightTrigger = std::clamp(static_cast<float>(pad.analogButton[7]), 0.0f, 1.0f);
    }
    const struct {
      int button;
      uint32_t bit;
    } buttons[] = {{0, kPadA}, {1, kPadB}, {9, kPadStart}, {12, kPadDpadUp}, {13, kPadDpadDown}};
    for (const auto& b : buttons)
      if (Pressed(b.button)) state->buttons |= b.bit;
  }

  // X and Y are the first two axes; a third or later one, the last, is the throttle.
  // Browsers give a joystick's hat as an axis, not as a hat, so `hat` stays at rest.
  void ReadJoystick(ControllerState* state) const {
    state->kind = ControllerKind::kJoystick;
    if (pad.numAxes >= 1) state->stickX = Axis(pad.axis[0]);
    if (pad.numAxes >= 2) state->stickY = Axis(pad.axis[1]);
    if (pad.numAxes >= 3) {
      state->hasThrottle = true;
      state->throttle = Axis(pad.axis[pad.numAxes - 1]);
    }
    for (int i = 0; i < std::min(pad.numButtons, 32); ++i)
      if (Pressed(i)) state->buttons |= 1u << i;
  }

  EmscriptenGamepadEvent pad{};
};

}  // namespace

GameControllers* OpenGameControllers(HINSTANCE /*instance*/, HWND /*window*/) {
  // A browser without the Gamepad API offers no controllers at all.
  if (emscripten_sample_gamepad_data() == EMSCRIPTEN_RESULT_NOT_SUPPORTED) return nullptr;
  return new (std::nothrow) PageGameControllers();
}
