#include "app/keyboard.h"

void KeyboardHolderType::CreateKeyboard(HINSTANCE instance, HWND window) {
  void* made = nullptr;
  if (FAILED(DirectInput8Create(instance, DIRECTINPUT_VERSION, IID_IDirectInput8A, &made, nullptr))) {
    ReleaseKeyboard();
    return;
  }
  DirectInputObject = static_cast<IDirectInput8A*>(made);
  if (FAILED(DirectInputObject->CreateDevice(GUID_SysKeyboard, &KeyboardDevice, nullptr)) ||
      FAILED(KeyboardDevice->SetDataFormat(&c_dfDIKeyboard)) ||
      FAILED(KeyboardDevice->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND))) {
    ReleaseKeyboard();
    return;
  }
  // Not yet in the foreground is fine: ReadKeyboard acquires it later.
  KeyboardDevice->Acquire();
}

void KeyboardHolderType::ReadKeyboard() {
  if (KeyboardDevice == nullptr) return;
  // After a failed read this frame sees KeyState as that read left it.
  if (FAILED(KeyboardDevice->GetDeviceState(sizeof KeyState, KeyState))) KeyboardDevice->Acquire();
}

void KeyboardHolderType::ReleaseKeyboard() {
  if (DirectInputObject == nullptr) return;
  if (KeyboardDevice != nullptr) {
    KeyboardDevice->Unacquire();
    KeyboardDevice->Release();
    KeyboardDevice = nullptr;
  }
  DirectInputObject->Release();
  DirectInputObject = nullptr;
}
