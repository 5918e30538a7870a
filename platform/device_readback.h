#pragma once
// For tests: what a device has drawn so far in this frame.
#include "platform/d3d8.h"

// Copies a rectangle of the back buffer (x, y from its top-left corner) as RGBA
// bytes, top row first, width * height * 4 of them. Fails for a device that
// has no pixels to read (the recording device).
HRESULT ReadBackBuffer(IDirect3DDevice8* device, int x, int y, int width, int height, BYTE* rgba);
