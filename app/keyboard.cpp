#include "app/keyboard.h"

void KeyboardHolderType::ReadKeyboard() {
  if (Input.KeyboardDevice == nullptr) return;
  // After a failed read this frame sees KeyState as that read left it.
  if (FAILED(Input.KeyboardDevice->GetDeviceState(sizeof Input.KeyState, Input.KeyState)))
    Input.KeyboardDevice->Acquire();
}

void KeyboardHolderType::ReleaseKeyboard() {
  if (Input.DirectInputObject == nullptr) return;
  if (Input.KeyboardDevice != nullptr) {
    Input.KeyboardDevice->Unacquire();
    Input.KeyboardDevice->Release();
    Input.KeyboardDevice = nullptr;
  }
  Input.DirectInputObject->Release();
  Input.DirectInputObject = nullptr;
}
