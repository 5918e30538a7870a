#pragma once
// The device font: one glyph atlas texture, text drawn as textured quads in the
// target's pixel coordinates and clipped to the caller's rectangle.
#include "platform/d3dx_font.h"

class GlDevice;
class GlFont;

// Rasterises the font once (glyph_atlas.h) and uploads it; fails when no font can be made.
HRESULT CreateGlFont(GlDevice* device, const FontDescription& description, ID3DXFont** font);
// The device is going away: the font frees its GL objects now and draws nothing afterwards.
void DetachGlFont(GlFont* font);
