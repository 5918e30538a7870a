#pragma once
// The program entry and the window procedure of the "DROVIK" window.
#include "platform/win32.h"

// Start-up, the message loop and shut-down. 0 after a normal run; -1 when the
// graphics device cannot be created (the message has been shown by then).
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

// The destroy message ends the loop; Up and Down change the fleet's level of detail.
LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
