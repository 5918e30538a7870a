#pragma once
// The keyboard device and its snapshot KeyState (world/game_state.h): 256 bytes by DIK
// scan code, a key is down when bit 7 is set.
#include "platform/dinput.h"
#include "world/game_state.h"

inline bool KeyDown(BYTE scanCode) { return (Input.KeyState[scanCode] & 0x80) != 0; }

// Key events the device keeps between two reads: a key pressed since the last read
// counts as down in the next one, even when it is up again by then.
constexpr DWORD kKeyEventBuffer = 64;

// The owner of the keyboard operations; it holds nothing itself.
struct KeyboardHolderType {
  void CreateKeyboard(HINSTANCE instance, HWND window);
  void ReadKeyboard();
  void ReleaseKeyboard();
};
