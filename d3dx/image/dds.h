#pragma once
// DirectDraw Surface images: uncompressed RGB(A) by channel masks, and the
// block-compressed DXT1, DXT3 and DXT5. Only the first surface (the top mip
// level, the first cube face) is decoded.
#include <cstddef>
#include <cstdint>
#include <vector>

bool IsDdsImage(const uint8_t* data, size_t size);

// RGBA bytes, rows top to bottom. False for a malformed or unsupported file.
bool DecodeDds(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height, std::vector<uint8_t>* rgba);
