#include "app/keyboard.h"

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
