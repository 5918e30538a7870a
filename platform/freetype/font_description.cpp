/*
 * Keeps a GDI font request as a plain record: CreateFontA copies it into a heap FontDescription,
 * D3DXCreateFont passes that to the device to make the font, and DeleteObject frees it, which is
 * the caller's job.
 */
#include <cstring>

#include "platform/d3dx_font.h"

HFONT CreateFontA(int height, int width, int /*escapement*/, int /*orientation*/, int weight, DWORD italic,
                  DWORD /*underline*/, DWORD /*strikeOut*/, DWORD /*charSet*/, DWORD /*outputPrecision*/,
                  DWORD /*clipPrecision*/, DWORD /*quality*/, DWORD /*pitchAndFamily*/, const char* faceName) {
  if (width < 0) return nullptr;
  auto* description = new FontDescription{};
  description->height = height;
  description->width = width;
  description->weight = weight;
  description->italic = italic != 0;
  if (faceName != nullptr) {
    // strncpy adds no terminator to a name that fills the space, so one byte is held back and set
    // by hand.
    std::strncpy(description->faceName, faceName, sizeof description->faceName - 1);
    description->faceName[sizeof description->faceName - 1] = '\0';
  }
  return description;
}

BOOL DeleteObject(HFONT font) {
  if (font == nullptr) return FALSE;
  delete font;
  return TRUE;
}

HRESULT D3DXCreateFont(IDirect3DDevice8* device, HFONT font, ID3DXFont** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (device == nullptr || font == nullptr) return D3DERR_INVALIDCALL;
  return device->CreateFontFromDescription(*font, out);
}
