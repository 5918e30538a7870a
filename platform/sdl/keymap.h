#pragma once
// What the Windows keyboard interfaces call SDL's keys. SDL scancodes are USB
// HID usage numbers (4 is the A key), so callers need no SDL header.
#include "platform/d3d_types.h"
#include "platform/win32.h"

// The DirectInput scan code (DIK) of a key position; 0 for a key that has none.
BYTE DikFromScancode(int scancode);
// The virtual-key code a key-down message carries: by the key's symbol for
// letters and digits (so it follows the layout), else by its position. 0 when none.
WPARAM VirtualKeyFromKey(int keycode, int scancode);
