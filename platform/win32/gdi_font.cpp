// D3DXCreateFont on Windows: GDI draws the printable ASCII glyphs of the font
// once into a bitmap, which becomes a texture of white texels whose alpha is
// the glyph's coverage; DrawTextA draws one screen-space quad per character.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/d3dx_font.h"

namespace {

constexpr int kFirstGlyph = 32;
constexpr int kGlyphCount = 95;  // ' ' to '~'
constexpr int kAtlasWidth = 256;
constexpr int kMaxQuads = 256;  // characters a call draws; the rest of a longer text is cut
// Must list the same fields in the same order as TextVertex. XYZRHW positions are already in
// screen pixels, so the device applies no world, view or projection transform to them.
constexpr DWORD kTextFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct TextVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};

struct Glyph {
  int x = 0, y = 0;  // top-left in the atlas
  int advance = 0;   // pixels to the next character, also the cell width
};

// The glyph bitmap drawn by GDI: rows top to bottom, coverage 0 to 255.
struct GlyphBitmap {
  int width = 0, height = 0;
  int lineHeight = 0;
  Glyph glyphs[kGlyphCount];
  std::vector<uint8_t> coverage;
};

// Works in two passes: the first measures each glyph and gives it a cell, which settles the
// bitmap's height, and the second draws the glyphs into those cells. False when the device context
// or the bitmap cannot be made; coverage is then left empty. The font stays the caller's.
bool RasteriseGlyphs(HFONT font, GlyphBitmap* out) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return false;
  HGDIOBJ previousFont = SelectObject(dc, font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  // At least 1, so the bitmap has a height even when the metrics call leaves its zeros.
  out->lineHeight = std::max<int>(1, metrics.tmHeight);

  // Lay the glyphs out in rows across the atlas.
  int x = 0, y = 0;
  for (int i = 0; i < kGlyphCount; ++i) {
    const char c = static_cast<char>(kFirstGlyph + i);
    SIZE size{};
    GetTextExtentPoint32A(dc, &c, 1, &size);
    // At least one pixel, so a glyph that could not be measured still has a cell; at most a full
    // row, so a cell fits after a wrap.
    const int advance = std::clamp<int>(size.cx, 1, kAtlasWidth);
    // With x at 250, a glyph 10 wide would end at 260, past 256, so it starts the next row.
    if (x + advance > kAtlasWidth) {
      x = 0;
      y += out->lineHeight;
    }
    out->glyphs[i] = {x, y, advance};
    x += advance;
  }
  out->width = kAtlasWidth;
  out->height = y + out->lineHeight;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = out->width;
  info.bmiHeader.biHeight = -out->height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool drawn = false;
  if (bitmap != nullptr && bits != nullptr) {
    HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
    std::memset(bits, 0, size_t{4} * out->width * out->height);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_TOP | TA_LEFT);
    for (int i = 0; i < kGlyphCount; ++i) {
      const char c = static_cast<char>(kFirstGlyph + i);
      TextOutA(dc, out->glyphs[i].x, out->glyphs[i].y, &c, 1);
    }
    // GDI may batch its drawing; the pixels can be read through the pointer only after a flush.
    GdiFlush();
    // Smoothed or sub-pixel text gives grey or coloured edges: the brightest channel is the coverage.
    out->coverage.resize(size_t(out->width) * size_t(out->height));
    const auto* pixels = static_cast<const uint8_t*>(bits);
    for (size_t p = 0; p < out->coverage.size(); ++p)
      out->coverage[p] = std::max({pixels[p * 4], pixels[p * 4 + 1], pixels[p * 4 + 2]});
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, previousBitmap);
    drawn = true;
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  SelectObject(dc, previousFont);
  DeleteDC(dc);
  return drawn;
}

class GdiFont final : public ID3DXFont {
 public:
  // Takes over the caller's reference to the atlas but adds its own to the device; the destructor
  // gives up both.
  GdiFont(IDirect3DDevice8* device, IDirect3DTexture8* atlas, const GlyphBitmap& bitmap)
      : device(device), atlas(atlas), width(bitmap.width), height(bitmap.height), lineHeight(bitmap.lineHeight) {
    device->AddRef();
    std::copy(std::begin(bitmap.glyphs), std::end(bitmap.glyphs), glyphs);
  }

  // There is no reference count: the first call destroys the font.
  ULONG Release() override {
    delete this;
    return 0;
  }

  // Draws a single line from the rectangle's top-left corner, with no wrapping or alignment, since
  // the format is ignored. The line height is returned even when no character gave a quad.
  int DrawTextA(const char* text, int count, RECT* rect, DWORD /*format*/, D3DCOLOR color) override {
    if (text == nullptr || rect == nullptr) return 0;
    const size_t length = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    int quads = 0;
    float x = static_cast<float>(rect->left);
    const float top = static_cast<float>(rect->top);
    // Clipped to the rectangle: a glyph that crosses its right or bottom edge is cut there.
    const float right = static_cast<float>(rect->right);
    // A rectangle lower than the line cuts the glyphs; an empty or inverted one leaves no positive
    // height, so no quads are made.
    const float bottom = std::min(static_cast<float>(rect->bottom), top + static_cast<float>(lineHeight));
    for (size_t i = 0; i < length && quads < kMaxQuads && x < right; ++i) {
      const int index = static_cast<unsigned char>(text[i]) - kFirstGlyph;
      // Characters outside the atlas, line breaks among them, are skipped without moving x. Byte
      // 233 gives index 201, past the 95 glyphs.
      if (index < 0 || index >= kGlyphCount) continue;
      const Glyph& g = glyphs[index];
      // With x at 95, the right edge at 100 and an advance of 10, only 5 pixels are drawn.
      const float w = std::min(static_cast<float>(g.advance), right - x);
      const float h = bottom - top;
      if (w > 0.0f && h > 0.0f) AddQuad(quads++, x, top, w, h, g, color);
      x += static_cast<float>(g.advance);
    }
    if (quads == 0) return lineHeight;

    // These three states are put back after the draw. The vertex shader is not, and texture stage
    // 0 is left empty, so callers set both again. Blending is not set here: the caller's blend
    // state decides how the alpha shows.
    DWORD zEnable = 0, lighting = 0, cullMode = 0;
    device->GetRenderState(D3DRS_ZENABLE, &zEnable);
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    device->GetRenderState(D3DRS_CULLMODE, &cullMode);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTexture(0, atlas);
    device->SetVertexShader(kTextFvf);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(quads) * 2, vertices, sizeof(TextVertex));
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_ZENABLE, zEnable);
    device->SetRenderState(D3DRS_LIGHTING, lighting);
    device->SetRenderState(D3DRS_CULLMODE, cullMode);
    return lineHeight;
  }

 private:
  ~GdiFont() override {
    atlas->Release();
    device->Release();
  }

  // Texture coordinates come from the cut size, not the whole cell, so a clipped glyph loses its
  // edge instead of being squeezed. A cell at x 64 cut to 5 pixels runs from 64/256 to 69/256.
  void AddQuad(int quad, float x, float y, float w, float h, const Glyph& g, D3DCOLOR color) {
    // Texel centres sit half a pixel in from the pixel grid's corners.
    const float x0 = x - 0.5f, y0 = y - 0.5f, x1 = x0 + w, y1 = y0 + h;
    const float u0 = static_cast<float>(g.x) / static_cast<float>(width);
    const float v0 = static_cast<float>(g.y) / static_cast<float>(height);
    const float u1 = (static_cast<float>(g.x) + w) / static_cast<float>(width);
    const float v1 = (static_cast<float>(g.y) + h) / static_cast<float>(height);
    TextVertex* v = vertices + quad * 6;
    v[0] = {x0, y0, 0.0f, 1.0f, color, u0, v0};
    v[1] = {x1, y0, 0.0f, 1.0f, color, u1, v0};
    v[2] = {x0, y1, 0.0f, 1.0f, color, u0, v1};
    v[3] = {x1, y0, 0.0f, 1.0f, color, u1, v0};
    v[4] = {x1, y1, 0.0f, 1.0f, color, u1, v1};
    v[5] = {x0, y1, 0.0f, 1.0f, color, u0, v1};
  }

  IDirect3DDevice8* device;
  IDirect3DTexture8* atlas;
  int width, height, lineHeight;
  Glyph glyphs[kGlyphCount];
  // Reused by each draw, so drawing allocates nothing. The kMaxQuads limit in DrawTextA keeps
  // AddQuad inside it.
  TextVertex vertices[kMaxQuads * 6];
};

IDirect3DTexture8* MakeAtlasTexture(IDirect3DDevice8* device, const GlyphBitmap& bitmap) {
  IDirect3DTexture8* texture = nullptr;
  // Managed textures are restored by the runtime after a device reset, so the atlas need not be
  // built again.
  if (FAILED(device->CreateTexture(bitmap.width, bitmap.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture)))
    return nullptr;
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
    texture->Release();
    return nullptr;
  }
  for (int y = 0; y < bitmap.height; ++y) {
    // Rows are stepped by the pitch, which may be wider than the pixels. Coverage 128 becomes
    // 0x80FFFFFF.
    auto* row = reinterpret_cast<DWORD*>(static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch));
    for (int x = 0; x < bitmap.width; ++x)
      row[x] = (DWORD{bitmap.coverage[size_t(y) * bitmap.width + x]} << 24) | 0x00FFFFFFu;
  }
  texture->UnlockRect(0);
  return texture;
}

}  // namespace

// The GDI font is needed only during this call, as the glyphs are copied into the texture. On
// failure *out is null.
HRESULT D3DXCreateFont(IDirect3DDevice8* device, HFONT font, ID3DXFont** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (device == nullptr || font == nullptr) return D3DERR_INVALIDCALL;
  GlyphBitmap bitmap;
  if (!RasteriseGlyphs(font, &bitmap)) return E_FAIL;
  IDirect3DTexture8* atlas = MakeAtlasTexture(device, bitmap);
  if (atlas == nullptr) return E_OUTOFMEMORY;
  *out = new GdiFont(device, atlas, bitmap);
  return S_OK;
}
