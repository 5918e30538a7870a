#pragma once
// Image files to RGBA bytes on the CPU: BMP, PNG, JPG and TGA, and DDS.
#include <cstddef>
#include <cstdint>
#include <vector>

// Rows top to bottom, four bytes per pixel. False when the bytes are no image
// we read or the image is larger than 8192 pixels on a side.
bool DecodeImage(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height, std::vector<uint8_t>* rgba);
