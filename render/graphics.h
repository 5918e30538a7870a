#pragma once
// The graphics device and the HUD font, made once at start-up.
// Direct3DObject, Device, HudGdiFont and HudFont are in render/render_state.h.
#include "platform/win32.h"
#include "render/render_state.h"

// 1 when the device is ready; 0 after the failure has been shown in a message box.
int CreateGraphics(HWND window, int fullScreen);
void ReleaseGraphics();
