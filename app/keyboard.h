#pragma once
// The keyboard snapshot: 256 bytes by DIK scan code, a key is down when bit 7 is set.
#include "platform/dinput.h"

extern BYTE KeyState[256];
extern IDirectInput8A* DirectInputObject;     // null when absent
extern IDirectInputDevice8A* KeyboardDevice;  // null when absent

inline bool KeyDown(BYTE scanCode) { return (KeyState[scanCode] & 0x80) != 0; }

// The owner of the keyboard operations; it holds nothing itself.
struct KeyboardHolderType {
  void CreateKeyboard(HINSTANCE instance, HWND window);
  void ReadKeyboard();
  void ReleaseKeyboard();
};

extern KeyboardHolderType* KeyboardHolder;
