/*
 * Decodes an image in memory to RGBA bytes, choosing the decoder by content: data with the DDS
 * magic goes to DecodeDds, the rest to stb_image. The output is cleared first, so a failure leaves
 * it empty.
 */
#include "d3dx/image/decode.h"

#include <cstring>
#include <limits>

#include "d3dx/image/dds.h"

#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
// The same limit per side as kMaxSide in the DDS decoder.
#define STBI_MAX_DIMENSIONS 8192
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

bool DecodeImage(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height, std::vector<uint8_t>* rgba) {
  rgba->clear();
  if (data == nullptr || size == 0) return false;
  if (IsDdsImage(data, size)) return DecodeDds(data, size, width, height, rgba);
  // stb_image takes the length as an int.
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return false;

  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
  if (pixels == nullptr) return false;
  if (w <= 0 || h <= 0) {
    stbi_image_free(pixels);
    return false;
  }
  rgba->assign(pixels, pixels + size_t(w) * size_t(h) * 4);
  stbi_image_free(pixels);
  *width = static_cast<uint32_t>(w);
  *height = static_cast<uint32_t>(h);
  return true;
}
