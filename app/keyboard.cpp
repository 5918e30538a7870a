#include "app/keyboard.h"

void KeyboardHolderType::ReadKeyboard() {
  if (Input.KeyboardDevice == nullptr) return;
  // After a failed read this frame sees KeyState as that read left it.
  if (FAILED(Input.KeyboardDevice->GetDeviceState(sizeof Input.KeyState, Input.KeyState))) {
    Input.KeyboardDevice->Acquire();
    return;
  }
  // The snapshot alone loses a tap that begins and ends between two frames: at a few
  // frames per second, or when the system hands a press and its release over at once
  // (Wine does under load). A press in the buffer counts as down in this frame.
  DIDEVICEOBJECTDATA events[kKeyEventBuffer];
  DWORD count = kKeyEventBuffer;
  while (count == kKeyEventBuffer) {
    if (FAILED(Input.KeyboardDevice->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events, &count, 0))) return;
    for (DWORD i = 0; i < count; ++i)
      if ((events[i].dwData & 0x80) != 0 && events[i].dwOfs < sizeof Input.KeyState)
        Input.KeyState[events[i].dwOfs] |= 0x80;
  }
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
