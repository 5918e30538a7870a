#pragma once
// The graphics device and the HUD font, made once at start-up.
#include "platform/d3d8.h"
#include "platform/d3dx_font.h"

extern IDirect3D8* Direct3DObject;
extern IDirect3DDevice8* Device;
extern HFONT HudGdiFont;
extern ID3DXFont* HudFont;  // null when no font could be made: the HUD is then not drawn

// 1 when the device is ready; 0 after the failure has been shown in a message box.
int CreateGraphics(HWND window, int fullScreen);
void ReleaseGraphics();
