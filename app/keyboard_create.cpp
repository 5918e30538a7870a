#include "app/keyboard.h"

// Apart from reading and releasing: only the program makes the device, through the
// DirectInput backend, so what only reads the snapshot (the simulation, the headless
// battle) links without it.
void KeyboardHolderType::CreateKeyboard(HINSTANCE instance, HWND window) {
  void* made = nullptr;
  if (FAILED(DirectInput8Create(instance, DIRECTINPUT_VERSION, IID_IDirectInput8A, &made, nullptr))) {
    ReleaseKeyboard();
    return;
  }
  Input.DirectInputObject = static_cast<IDirectInput8A*>(made);
  if (FAILED(Input.DirectInputObject->CreateDevice(GUID_SysKeyboard, &Input.KeyboardDevice, nullptr)) ||
      FAILED(Input.KeyboardDevice->SetDataFormat(&c_dfDIKeyboard)) ||
      FAILED(Input.KeyboardDevice->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND))) {
    ReleaseKeyboard();
    return;
  }
  // A device that keeps no buffer leaves reads to the snapshot.
  DIPROPDWORD buffer{};
  buffer.diph.dwSize = sizeof(DIPROPDWORD);
  buffer.diph.dwHeaderSize = sizeof(DIPROPHEADER);
  buffer.diph.dwObj = 0;
  buffer.diph.dwHow = DIPH_DEVICE;
  buffer.dwData = kKeyEventBuffer;
  Input.KeyboardDevice->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph);
  // Not yet in the foreground is fine: ReadKeyboard acquires it later.
  Input.KeyboardDevice->Acquire();
}
