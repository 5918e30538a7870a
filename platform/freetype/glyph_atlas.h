#pragma once
// One font rasterised once into a single coverage image, for drawing text as
// textured quads. Character codes are the bytes of Windows-1252 text.
#include <cstdint>
#include <vector>

#include "platform/d3dx_font.h"

struct Glyph {
  int16_t atlasX = 0, atlasY = 0;  // top-left of the glyph's image in the atlas
  int16_t width = 0, height = 0;   // image size in pixels; 0 for blanks
  int16_t left = 0;                // pen position to the image's left edge
  int16_t top = 0;                 // baseline up to the image's top edge
  int16_t advance = 0;             // pen movement in whole pixels
};

struct GlyphAtlas {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;  // width * height, rows top to bottom, 255 = fully inside
  int ascent = 0;                 // baseline below the top of a line
  int lineHeight = 0;             // distance between baselines
  Glyph glyphs[256];
};

// Rasterises the best installed match for the description (fontconfig decides
// what "best" is: another family when the named one is missing). A positive
// height is the cell height (ascent + descent), a negative one the em height,
// as GDI takes them; a non-zero width is the average character width. False
// when no font file can be found or read.
bool BuildGlyphAtlas(const FontDescription& description, GlyphAtlas* atlas);
