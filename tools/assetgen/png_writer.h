#pragma once
// PNG encoding for the generated textures and the model pictures, by stb_image_write
// with its own deflate: the bytes are a pure function of the pixels, so the same image
// always gives the same file.
#include <cstdint>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace assetgen {

// 8-bit RGB (channels 3) or RGBA (channels 4), rows top to bottom; empty if encoding fails.
inline std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& pixels, int width, int height, int channels) {
  std::vector<uint8_t> png;
  auto append = [](void* context, void* data, int size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    static_cast<std::vector<uint8_t>*>(context)->insert(static_cast<std::vector<uint8_t>*>(context)->end(), bytes,
                                                        bytes + size);
  };
  if (!stbi_write_png_to_func(append, &png, width, height, channels, pixels.data(), width * channels)) png.clear();
  return png;
}

}  // namespace assetgen
