#pragma once
// The HUD font: a GDI-style description (CreateFontA) turned into a device font
// (D3DXCreateFont) that draws zero-terminated text into a pixel rectangle.
#include "platform/d3d8.h"
#include "platform/d3d_types.h"

struct FontDescription {
  int height;
  int width;
  int weight;  // 400 normal, 700 bold
  bool italic;
  char faceName[32];
};
using HFONT = const FontDescription*;

constexpr int FW_BOLD = 700;
constexpr DWORD ANSI_CHARSET = 0;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr DWORD FF_DONTCARE = 0;

// Only the description is kept; the glyphs are made by D3DXCreateFont. Null on failure.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outputPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, const char* faceName);
// Frees a description made by CreateFontA; a null font is refused.
BOOL DeleteObject(HFONT font);

class ID3DXFont {
 public:
  virtual ULONG Release() = 0;
  // count -1: the whole zero-terminated text. Returns the height drawn, 0 on failure.
  virtual int DrawTextA(const char* text, int count, RECT* rect, DWORD format, D3DCOLOR color) = 0;

 protected:
  virtual ~ID3DXFont() = default;
};

HRESULT D3DXCreateFont(IDirect3DDevice8* device, HFONT font, ID3DXFont** out);
