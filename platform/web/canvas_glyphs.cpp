// The HUD font's glyphs drawn by the browser: a 2D canvas writes each character of
// Windows-1252 into a cell of the atlas, as GDI draws them on Windows, so the page
// needs no font file of its own.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>

#include "platform/freetype/glyph_atlas.h"

namespace {

constexpr int kGridSide = 16;  // 16 x 16 cells, one per character code
constexpr int kFirstCode = 32;

// Sets up the page's canvas for the font and gives, in pixels: metrics[0] and [1]
// the size of a character's cell in the atlas, [2] the line height, [3] the ascent,
// [4] and [5] where in its cell the pen starts, left of the text and above the line.
// A positive height is the line height, a negative one the em height, as GDI takes
// them; a non-zero width is the average width of the lowercase letters. 0 without a
// 2D canvas.
EM_JS(int, PrepareCanvasFont, (const char* face, int bold, int italic, int height, int width, int* metrics), {
  if (typeof document == "undefined") return 0;
  const canvas = document.createElement("canvas");
  const context = canvas.getContext("2d");
  if (!context) return 0;
  const family = JSON.stringify(UTF8ToString(face)) + ", Verdana, 'DejaVu Sans', sans-serif";
  const fontOf = function(pixels) {
    return (italic ? "italic " : "") + (bold ? "bold " : "") + pixels + "px " + family;
  };
  context.font = fontOf(100);
  const sample = context.measureText("Hg");
  const cellAt100 = sample.fontBoundingBoxAscent + sample.fontBoundingBoxDescent;
  const em = height > 0 ? height * 100 / cellAt100 : Math.max(1, -height);
  context.font = fontOf(em);
  const line = context.measureText("Hg");
  const ascent = Math.round(line.fontBoundingBoxAscent);
  const lineHeight = Math.max(1, ascent + Math.round(line.fontBoundingBoxDescent));
  const scaleX = width > 0 ? width / (context.measureText("abcdefghijklmnopqrstuvwxyz").width / 26) : 1;
  const decoder = new TextDecoder("windows-1252");
  const characters = [];
  const advances = [];
  let widest = 1;
  for (let code = 0; code < 256; ++code) {
    const text = code < 32 ? "" : decoder.decode(Uint8Array.of(code));
    const advance = Math.round(context.measureText(text).width * scaleX);
    characters.push(text);
    advances.push(advance);
    widest = Math.max(widest, advance);
  }
  // Room on every side for what reaches past the line: overhangs of italic and bold
  // letters, an underscore below the descent.
  const pad = Math.ceil(widest / 4) + 1;
  const padY = Math.ceil(lineHeight / 4) + 1;
  const cellWidth = widest + 2 * pad;
  const cellHeight = lineHeight + 2 * padY;
  Module["drovikFont"] = {
    font : fontOf(em),
    scaleX : scaleX,
    characters : characters,
    advances : advances,
    cellWidth : cellWidth,
    cellHeight : cellHeight,
    ascent : ascent,
    pad : pad,
    padY : padY
  };
  HEAP32[(metrics >> 2) + 0] = cellWidth;
  HEAP32[(metrics >> 2) + 1] = cellHeight;
  HEAP32[(metrics >> 2) + 2] = lineHeight;
  HEAP32[(metrics >> 2) + 3] = ascent;
  HEAP32[(metrics >> 2) + 4] = pad;
  HEAP32[(metrics >> 2) + 5] = padY;
  return 1;
});

// Draws every character into its cell and copies the coverage (the alpha of white
// text on nothing) into the atlas, and each advance into advances.
EM_JS(void, DrawCanvasGlyphs, (uint8_t * coverage, int atlasWidth, int atlasHeight, int* advances), {
  const font = Module["drovikFont"];
  const canvas = document.createElement("canvas");
  canvas.width = atlasWidth;
  canvas.height = atlasHeight;
  const context = canvas.getContext("2d", {willReadFrequently : true});
  context.font = font.font;
  context.fillStyle = "#ffffff";
  context.textBaseline = "alphabetic";
  for (let code = 0; code < 256; ++code) {
    HEAP32[(advances >> 2) + code] = font.advances[code];
    if (font.characters[code] == "") continue;
    const cellX = (code % 16) * font.cellWidth, cellY = Math.floor(code / 16) * font.cellHeight;
    context.save();
    context.beginPath();
    context.rect(cellX, cellY, font.cellWidth, font.cellHeight);
    context.clip();
    context.setTransform(font.scaleX, 0, 0, 1, cellX + font.pad, cellY + font.padY + font.ascent);
    context.fillText(font.characters[code], 0, 0);
    context.restore();
  }
  const pixels = context.getImageData(0, 0, atlasWidth, atlasHeight).data;
  for (let i = 0, n = atlasWidth * atlasHeight; i < n; ++i) HEAPU8[coverage + i] = pixels[4 * i + 3];
  delete Module["drovikFont"];
});

}  // namespace

bool BuildGlyphAtlas(const FontDescription& description, GlyphAtlas* atlas) {
  if (atlas == nullptr) return false;
  *atlas = GlyphAtlas{};
  int metrics[6] = {};
  if (PrepareCanvasFont(description.faceName, description.weight >= 600 ? 1 : 0, description.italic ? 1 : 0,
                        description.height, description.width, metrics) == 0) {
    return false;
  }
  const int cellWidth = metrics[0], cellHeight = metrics[1];
  atlas->width = kGridSide * cellWidth;
  atlas->height = kGridSide * cellHeight;
  atlas->lineHeight = metrics[2];
  atlas->ascent = metrics[3];
  const int pad = metrics[4], padY = metrics[5];
  atlas->coverage.assign(static_cast<size_t>(atlas->width) * atlas->height, 0);
  int advances[256] = {};
  DrawCanvasGlyphs(atlas->coverage.data(), atlas->width, atlas->height, advances);
  for (int code = kFirstCode; code < 256; ++code) {
    Glyph& glyph = atlas->glyphs[code];
    glyph.advance = static_cast<int16_t>(advances[code]);
    const int cellX = (code % kGridSide) * cellWidth, cellY = (code / kGridSide) * cellHeight;
    // A blank cell gets no quad.
    bool inked = false;
    for (int row = 0; row < cellHeight && !inked; ++row) {
      const uint8_t* line = &atlas->coverage[static_cast<size_t>(cellY + row) * atlas->width + cellX];
      inked = std::any_of(line, line + cellWidth, [](uint8_t c) { return c != 0; });
    }
    if (!inked) continue;
    glyph.atlasX = static_cast<int16_t>(cellX);
    glyph.atlasY = static_cast<int16_t>(cellY);
    glyph.width = static_cast<int16_t>(cellWidth);
    glyph.height = static_cast<int16_t>(cellHeight);
    glyph.left = static_cast<int16_t>(-pad);
    glyph.top = static_cast<int16_t>(atlas->ascent + padY);
  }
  return true;
}
