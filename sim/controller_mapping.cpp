#include "sim/controller_mapping.h"

#include <algorithm>
#include <cmath>

#include "platform/contract.h"

namespace {

// Used only by the contract check, which release builds leave out.
[[maybe_unused]] bool InRange(float value, float low, float high) { return value >= low && value <= high; }

}  // namespace

float PastDeadZone(float deflection) {
  const float past = (std::fabs(deflection) - kControllerDeadZone) / (1.0f - kControllerDeadZone);
  if (past <= 0.0f) return 0.0f;
  return std::copysign(std::min(past, 1.0f), deflection);
}

ControllerCommands MapController(ControllerInput* input) {
  const ControllerState& state = input->state;
  DROVIK_ASSERT(InRange(state.stickX, -1.0f, 1.0f) && InRange(state.stickY, -1.0f, 1.0f) &&
                    InRange(state.leftTrigger, 0.0f, 1.0f) && InRange(state.rightTrigger, 0.0f, 1.0f) &&
                    InRange(state.throttle, -1.0f, 1.0f),
                "controller axes within their travel");
  if (state.kind != input->heldKind) {
    const ControllerState now = state;
    *input = ControllerInput{};
    input->state = now;
    input->heldKind = now.kind;
  }

  ControllerCommands out;
  if (state.kind == ControllerKind::kNone) return out;

  // Forward lowers the nose, as W; right drops the right side, as D.
  out.pitch = -PastDeadZone(state.stickY);
  out.roll = -PastDeadZone(state.stickX);

  const uint32_t pressed = state.buttons & ~input->heldButtons;
  const uint8_t hatPressed = static_cast<uint8_t>(state.hat & ~input->heldHat);
  if (state.kind == ControllerKind::kPad) {
    out.throttle = PastDeadZone(state.rightTrigger) - PastDeadZone(state.leftTrigger);
    out.fire = (state.buttons & kPadA) != 0;
    out.nextTarget = (pressed & kPadB) != 0;
    out.togglePilots = (pressed & kPadStart) != 0;
    out.detailSteps = ((pressed & kPadDpadUp) != 0 ? 1 : 0) - ((pressed & kPadDpadDown) != 0 ? 1 : 0);
  } else {
    out.fire = (state.buttons & 1u) != 0;
    out.nextTarget = (pressed & 2u) != 0;
    out.togglePilots = (pressed & 4u) != 0;
    out.detailSteps = ((hatPressed & kHatUp) != 0 ? 1 : 0) - ((hatPressed & kHatDown) != 0 ? 1 : 0);
    // The throttle sets the speed once it has left where it was first seen, so a
    // throttle left anywhere at the start does not take the keys' speed away.
    if (state.hasThrottle) {
      if (!input->throttleKnown) {
        input->throttleKnown = true;
        input->throttleRest = state.throttle;
      }
      if (std::fabs(state.throttle - input->throttleRest) > kThrottleAxisMoved) input->throttleEngaged = true;
      if (input->throttleEngaged) {
        out.setsSpeed = true;
        out.speed = (1.0f - state.throttle) * 0.5f;
      }
    }
  }
  input->heldButtons = state.buttons;
  input->heldHat = state.hat;
  return out;
}
