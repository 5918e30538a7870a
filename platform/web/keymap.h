#pragma once
// The page's key codes (KeyboardEvent.code, the key's place on the board) as
// DirectInput key numbers and Windows virtual keys.
#include "platform/win32.h"

struct WebKey {
  BYTE dik;   // 0 for a key the game does not know
  WPARAM vk;  // 0 likewise
};

WebKey KeyOfCode(const char* code);
