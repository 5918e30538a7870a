/*
 * Turns a font description into a coverage image with the place and measure of each character.
 * BuildGlyphAtlas empties the atlas, asks fontconfig for a font file, opens it with FreeType,
 * scales the face by GDI's rules and then renders the characters one by one into shelves. Each
 * stage needs the result of the one before, and the first that fails ends the work with false. The
 * size must be set before rendering, since FreeType keeps it in the face.
 */
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/d3dx_font.h"
#include "platform/freetype/glyph_atlas.h"

namespace {

constexpr int kAtlasWidth = 256;
constexpr int kMaxPixelHeight = 256;  // anything taller is not a HUD font
constexpr int kPadding = 1;

// Windows-1252 bytes 0x80 to 0x9F as Unicode; 0 where the code page has none.
constexpr uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

uint32_t CodePointOf(int byte) { return (byte >= 0x80 && byte < 0xA0) ? kCp1252High[byte - 0x80] : byte; }

struct FontFile {
  std::string path;
  int index = 0;
  bool embolden = false;  // fontconfig asks for a synthetic bold when the match has none
};

// Fills out only when it returns true. The configuration and both patterns belong to this function
// and are destroyed on each path that created them.
bool FindFontFile(const FontDescription& description, FontFile* out) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return false;
  FcPattern* pattern = FcPatternCreate();
  if (description.faceName[0] != '\0') {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(description.faceName));
  }
  // GDI's weight 0 means no preference and is taken as 400, the regular weight; fontconfig has its
  // own scale, hence the conversion.
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(description.weight > 0 ? description.weight : 400));
  FcPatternAddInteger(pattern, FC_SLANT, description.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // FcFontMatch expects both substitutions to have been made: first the configuration's rules,
  // such as family aliases, then defaults for what is still unset.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  bool found = false;
  if (match != nullptr) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
      // The string belongs to the match, so it is copied before the match is destroyed.
      out->path = reinterpret_cast<const char*>(file);
      int index = 0;
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out->index = index;
      FcBool embolden = FcFalse;
      if (FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch) out->embolden = embolden == FcTrue;
      found = true;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return found;
}

struct LineMetrics {
  int ascent = 0;
  int descent = 0;
};

// Scales the face as GDI would for this height and width and gives the line metrics.
bool SetFaceSize(FT_Face face, const FontDescription& description, LineMetrics* metrics) {
  int height = description.height == 0 ? 12 : description.height;
  height = std::clamp(height, -kMaxPixelHeight, kMaxPixelHeight);
  // The search asks for a scalable font but may still return a bitmap one, which has no font units
  // to scale; its own metrics, in 1/64 pixel, are used instead.
  if (!FT_IS_SCALABLE(face)) {
    if (FT_Set_Pixel_Sizes(face, 0, std::abs(height)) != 0) return false;
    metrics->ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    metrics->descent = static_cast<int>(-face->size->metrics.descender >> 6);
    return true;
  }
  // GDI measures the cell with the Windows ascent and descent where the font has them.
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  double ascentUnits = face->ascender;
  double descentUnits = -face->descender;
  if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
    ascentUnits = os2->usWinAscent;
    descentUnits = os2->usWinDescent;
  }
  if (ascentUnits + descentUnits <= 0 || face->units_per_EM == 0) return false;
  // With ascent 1800, descent 700 and an em of 2000 units, height 20 gives 20 / 2500 = 0.008
  // pixels a unit, so ascent 14 and descent 6; height -20 gives 20 / 2000 = 0.01, so ascent 18 and
  // descent 7.
  const double pixelsPerUnitY =
      height > 0 ? height / (ascentUnits + descentUnits) : -height / static_cast<double>(face->units_per_EM);
  double pixelsPerUnitX = pixelsPerUnitY;
  if (description.width > 0 && os2 != nullptr && os2->xAvgCharWidth > 0) {
    pixelsPerUnitX = std::min(description.width, kMaxPixelHeight) / static_cast<double>(os2->xAvgCharWidth);
  }
  // Scales are 16.16 factors from font units to 26.6 pixels.
  FT_Size_RequestRec request{};
  request.type = FT_SIZE_REQUEST_TYPE_SCALES;
  // 0.01 pixels a unit becomes 0.01 * 64 * 65536, rounded to 41943.
  request.width = static_cast<FT_Long>(std::lround(pixelsPerUnitX * 64.0 * 65536.0));
  request.height = static_cast<FT_Long>(std::lround(pixelsPerUnitY * 64.0 * 65536.0));
  if (FT_Request_Size(face, &request) != 0) return false;
  metrics->ascent = static_cast<int>(std::lround(ascentUnits * pixelsPerUnitY));
  metrics->descent = static_cast<int>(std::lround(descentUnits * pixelsPerUnitY));
  return true;
}

// Reads one pixel as 0 to 255 whatever the bitmap's format. A negative pitch means the bottom row
// comes first in memory, so row 0 of 10 is memory row 9. Mono rows hold eight pixels a byte, the
// leftmost in the highest bit.
uint8_t CoverageAt(const FT_Bitmap& bitmap, int x, int row) {
  const int pitch = std::abs(bitmap.pitch);
  const int memoryRow = bitmap.pitch >= 0 ? row : static_cast<int>(bitmap.rows) - 1 - row;
  const unsigned char* line = bitmap.buffer + static_cast<ptrdiff_t>(memoryRow) * pitch;
  if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) return (line[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
  if (bitmap.num_grays <= 1) return 0;
  return static_cast<uint8_t>(line[x] * 255 / (bitmap.num_grays - 1));
}

// Places every glyph on shelves across a fixed width; the atlas grows downwards.
bool RenderGlyphs(FT_Face face, bool embolden, GlyphAtlas* atlas) {
  int penX = kPadding, penY = kPadding, shelfHeight = 0;
  atlas->width = kAtlasWidth;
  atlas->height = 0;
  atlas->coverage.clear();
  // Codes below 32, and glyphs that fail to load or render, keep the empty Glyph with no image and
  // no advance.
  for (int code = 32; code < 256; ++code) {
    const FT_UInt index = FT_Get_Char_Index(face, CodePointOf(code));
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    if (embolden) FT_GlyphSlot_Embolden(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) continue;
    // 254 pixels plus a padding pixel on either side fill the 256 exactly, so even the widest
    // image fits on a fresh shelf.
    const int w = std::min(static_cast<int>(bitmap.width), kAtlasWidth - 2 * kPadding);
    const int h = std::min(static_cast<int>(bitmap.rows), kMaxPixelHeight);
    Glyph& glyph = atlas->glyphs[code];
    // Rounds 1/64 pixels to the nearest whole one: 415 gives 447 >> 6 = 6, 416 gives 448 >> 6 = 7.
    glyph.advance = static_cast<int16_t>((slot->advance.x + 32) >> 6);
    glyph.left = static_cast<int16_t>(slot->bitmap_left);
    glyph.top = static_cast<int16_t>(slot->bitmap_top);
    glyph.width = static_cast<int16_t>(w);
    glyph.height = static_cast<int16_t>(h);
    // A blank such as the space needs no room in the atlas but keeps the advance stored above.
    if (w == 0 || h == 0) continue;
    // At penX 240 an image 15 wide still fits, since 240 + 15 + 1 is 256; one of 16 starts a new
    // shelf.
    if (penX + w + kPadding > kAtlasWidth) {
      penX = kPadding;
      penY += shelfHeight + kPadding;
      shelfHeight = 0;
    }
    shelfHeight = std::max(shelfHeight, h);
    const int neededHeight = penY + shelfHeight + kPadding;
    if (neededHeight > atlas->height) {
      atlas->height = neededHeight;
      // The width never changes, so growing adds zeroed rows at the end and leaves the earlier
      // glyphs in place. It may move the data, so pointers into it are taken afterwards.
      atlas->coverage.resize(static_cast<size_t>(atlas->width) * atlas->height, 0);
    }
    for (int row = 0; row < h; ++row) {
      uint8_t* out = &atlas->coverage[static_cast<size_t>(penY + row) * atlas->width + penX];
      for (int x = 0; x < w; ++x) out[x] = CoverageAt(bitmap, x, row);
    }
    glyph.atlasX = static_cast<int16_t>(penX);
    glyph.atlasY = static_cast<int16_t>(penY);
    penX += w + kPadding;
  }
  if (atlas->height == 0) {  // a font of blanks still needs a texture
    atlas->height = 1;
    atlas->coverage.assign(atlas->width, 0);
  }
  return true;
}

}  // namespace

bool BuildGlyphAtlas(const FontDescription& description, GlyphAtlas* atlas) {
  if (atlas == nullptr) return false;
  *atlas = GlyphAtlas{};
  FontFile file;
  if (!FindFontFile(description, &file)) return false;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  bool ok = false;
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.path.c_str(), file.index, &face) == 0) {
    LineMetrics metrics;
    if (SetFaceSize(face, description, &metrics)) {
      atlas->ascent = metrics.ascent;
      atlas->lineHeight = std::max(1, metrics.ascent + metrics.descent);
      ok = RenderGlyphs(face, file.embolden, atlas);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return ok;
}
