#pragma once
// The HUD font: a GDI font (CreateFontA, platform/win32.h) turned into a device font
// (D3DXCreateFont) that draws zero-terminated text into a pixel rectangle. On Linux
// the device makes it (freetype/, gl/font.cpp), in the browser from glyphs a 2D canvas
// draws (web/canvas_glyphs.cpp); on Windows GDI draws its glyphs (win32/gdi_font.cpp).
#include "platform/d3d8.h"
#include "platform/d3d_types.h"
#include "platform/win32.h"

class ID3DXFont {
 public:
  virtual ULONG Release() = 0;
  // count -1: the whole zero-terminated text. Returns the height drawn, 0 on failure.
  virtual int DrawTextA(const char* text, int count, RECT* rect, DWORD format, D3DCOLOR color) = 0;

 protected:
  virtual ~ID3DXFont() = default;
};

HRESULT D3DXCreateFont(IDirect3DDevice8* device, HFONT font, ID3DXFont** out);
