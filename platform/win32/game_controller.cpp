#include "platform/game_controller.h"

#include <algorithm>
#include <new>

#include "platform/win32/direct_input_controller.h"

namespace {

constexpr LONG kAxisMin = -32768;
constexpr LONG kAxisMax = 32767;

float Axis(LONG value) { return std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f); }

// A point-of-view hat's hundredths of a degree clockwise from up as hat bits; a
// diagonal sets both of its directions. Centred is 0xFFFF in the low word.
uint8_t HatBits(DWORD pov) {
  if (LOWORD(pov) == 0xFFFF) return 0;
  const DWORD angle = pov % 36000;
  uint8_t bits = 0;
  if (angle <= 6750 || angle >= 29250) bits |= kHatUp;
  if (angle >= 2250 && angle <= 15750) bits |= kHatRight;
  if (angle >= 11250 && angle <= 24750) bits |= kHatDown;
  if (angle >= 20250 && angle <= 33750) bits |= kHatLeft;
  return bits;
}

class DirectInputControllers final : public GameControllers {
 public:
  DirectInputControllers(IDirectInput8A* directInputObject, IDirectInputDevice8A* joystick, bool isPad, bool withSlider)
      : directInput(directInputObject), device(joystick), pad(isPad), hasSlider(withSlider) {}

  ~DirectInputControllers() override {
    device->Unacquire();
    device->Release();
    if (directInput != nullptr) directInput->Release();
  }

  void Read(ControllerState* state) override {
    *state = ControllerState{};
    // A polled device reads nothing new without Poll; the others say it is not needed.
    device->Poll();
    DIJOYSTATE joy{};
    if (FAILED(device->GetDeviceState(sizeof joy, &joy))) {
      // Away from the foreground, or unplugged: at rest, and one attempt a frame to
      // have it back, as the keyboard does.
      device->Acquire();
      return;
    }
    state->stickX = Axis(joy.lX);
    state->stickY = Axis(joy.lY);
    if (pad) {
      state->kind = ControllerKind::kPad;
      const float triggers = Axis(joy.lZ);
      state->leftTrigger = std::max(0.0f, triggers);
      state->rightTrigger = std::max(0.0f, -triggers);
      if ((joy.rgbButtons[0] & 0x80) != 0) state->buttons |= kPadA;
      if ((joy.rgbButtons[1] & 0x80) != 0) state->buttons |= kPadB;
      if ((joy.rgbButtons[7] & 0x80) != 0) state->buttons |= kPadStart;
      const uint8_t dpad = HatBits(joy.rgdwPOV[0]);
      if ((dpad & kHatUp) != 0) state->buttons |= kPadDpadUp;
      if ((dpad & kHatDown) != 0) state->buttons |= kPadDpadDown;
    } else {
      state->kind = ControllerKind::kJoystick;
      state->hasThrottle = hasSlider;
      if (hasSlider) state->throttle = Axis(joy.rglSlider[0]);
      for (int i = 0; i < 32; ++i)
        if ((joy.rgbButtons[i] & 0x80) != 0) state->buttons |= 1u << i;
      state->hat = HatBits(joy.rgdwPOV[0]);
    }
  }

 private:
  IDirectInput8A* directInput;
  IDirectInputDevice8A* device;
  bool pad;
  bool hasSlider;
};

BOOL CALLBACK TakeFirst(LPCDIDEVICEINSTANCEA instance, LPVOID found) {
  *static_cast<GUID*>(found) = instance->guidInstance;
  return DIENUM_STOP;
}

}  // namespace

GameControllers* ControllersOnDevice(IDirectInput8A* directInput, IDirectInputDevice8A* device, HWND window) {
  DIPROPRANGE range{};
  range.diph.dwSize = sizeof range;
  range.diph.dwHeaderSize = sizeof range.diph;
  range.diph.dwHow = DIPH_DEVICE;
  range.lMin = kAxisMin;
  range.lMax = kAxisMax;
  DIDEVCAPS caps{};
  caps.dwSize = sizeof caps;
  DIDEVICEOBJECTINSTANCEA slider{};
  slider.dwSize = sizeof slider;
  GameControllers* controllers = nullptr;
  // A device whose axes keep another range still reads, only scaled otherwise: the
  // range's result is not examined.
  if (SUCCEEDED(device->SetDataFormat(&c_dfDIJoystick)) &&
      SUCCEEDED(device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)) &&
      SUCCEEDED(device->GetCapabilities(&caps))) {
    device->SetProperty(DIPROP_RANGE, &range.diph);
    const bool pad = GET_DIDEVICE_TYPE(caps.dwDevType) == DI8DEVTYPE_GAMEPAD;
    const bool hasSlider = SUCCEEDED(device->GetObjectInfo(&slider, DIJOFS_SLIDER(0), DIPH_BYOFFSET));
    controllers = new (std::nothrow) DirectInputControllers(directInput, device, pad, hasSlider);
  }
  if (controllers == nullptr) {
    device->Release();
    if (directInput != nullptr) directInput->Release();
    return nullptr;
  }
  // Not yet in the foreground is fine: Read acquires it later.
  device->Acquire();
  return controllers;
}

// The first game controller attached at start-up. One unplugged meanwhile is read
// again once it is back and acquired; one plugged in later is found at the next start.
GameControllers* OpenGameControllers(HINSTANCE instance, HWND window) {
  void* made = nullptr;
  if (FAILED(DirectInput8Create(instance, DIRECTINPUT_VERSION, IID_IDirectInput8A, &made, nullptr))) return nullptr;
  auto* directInput = static_cast<IDirectInput8A*>(made);
  GUID first{};
  const bool listed = SUCCEEDED(directInput->EnumDevices(DI8DEVCLASS_GAMECTRL, TakeFirst, &first, DIEDFL_ATTACHEDONLY));
  IDirectInputDevice8A* device = nullptr;
  if (!listed || IsEqualGUID(first, GUID{}) || FAILED(directInput->CreateDevice(first, &device, nullptr))) {
    directInput->Release();
    return nullptr;
  }
  return ControllersOnDevice(directInput, device, window);
}
