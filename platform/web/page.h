#pragma once
// The page the game runs in: its one canvas, the keys held on it, and the page's own
// script (index.html), which shows what the game tells the player.
#include "platform/win32.h"

constexpr const char* kCanvasSelector = "#canvas";

// The window on the canvas; null when it has not been made or has been destroyed.
HWND CanvasWindow();
// The keys held, by DirectInput number (0x80 when down), as of the page's latest turn.
const BYTE* HeldKeys();
// Hands a press or release to the keyboard device's buffer (web/dinput.cpp).
void NotePageKey(BYTE dik, bool down, DWORD milliseconds);
// True while the page has the keyboard.
bool PageHasKeyboard();
// Full screen is asked for on the player's next click or key press, the only moments
// a browser grants it.
void AskForFullScreen();
// Gives the page its turn: returns once the browser has shown the frame and run its
// events, at its animation rate.
void WaitForNextFrame();
