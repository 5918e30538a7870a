#pragma once
// What D3DXCreateTextureFromFileA reads before it makes a texture: the file found
// by its Windows-style name and decoded to RGBA bytes, rows top to bottom.
#include <cstdint>
#include <vector>

#include "platform/d3d_types.h"

// D3DERR_NOTAVAILABLE for a null name or a file that cannot be read,
// D3DXERR_INVALIDDATA for one that is no image we decode.
HRESULT DecodeImageFile(const char* fileName, uint32_t* width, uint32_t* height, std::vector<uint8_t>* rgba);
