#pragma once
// Pictures of a model made into icons: the model cut out of its background,
// and the picture made smaller by averaging. Plain arithmetic on the pixels,
// so the same pictures always give the same icons.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tools {

// RGBA of the same drawing on a black and on a white background: a pixel that
// came out the same on both is the model's and opaque, any other is background
// and fully transparent.
inline std::vector<uint8_t> CutOut(const std::vector<uint8_t>& onBlack, const std::vector<uint8_t>& onWhite) {
  std::vector<uint8_t> rgba(onBlack.size(), 0);
  for (size_t i = 0; i + 3 < onBlack.size() && i + 3 < onWhite.size(); i += 4) {
    if (onBlack[i] == onWhite[i] && onBlack[i + 1] == onWhite[i + 1] && onBlack[i + 2] == onWhite[i + 2]) {
      rgba[i] = onBlack[i];
      rgba[i + 1] = onBlack[i + 1];
      rgba[i + 2] = onBlack[i + 2];
      rgba[i + 3] = 255;
    }
  }
  return rgba;
}

// An RGBA picture of width x height made `size` x `size` (not larger than it):
// each new pixel the average of the area it covers, colours weighted by their
// alpha so that the transparent background adds no dark fringe.
inline std::vector<uint8_t> ScaleDown(const std::vector<uint8_t>& rgba, int width, int height, int size) {
  std::vector<uint8_t> out(static_cast<size_t>(size) * size * 4, 0);
  const double stepX = static_cast<double>(width) / size;
  const double stepY = static_cast<double>(height) / size;
  for (int y = 0; y < size; ++y) {
    const double top = y * stepY, bottom = top + stepY;
    for (int x = 0; x < size; ++x) {
      const double left = x * stepX, right = left + stepX;
      double sum[4] = {0, 0, 0, 0};
      for (int sy = static_cast<int>(top); sy < height && sy < bottom; ++sy) {
        const double cover = (sy + 1 < bottom ? sy + 1 : bottom) - (sy > top ? sy : top);
        for (int sx = static_cast<int>(left); sx < width && sx < right; ++sx) {
          const double weight = cover * ((sx + 1 < right ? sx + 1 : right) - (sx > left ? sx : left));
          const uint8_t* p = &rgba[(static_cast<size_t>(sy) * width + sx) * 4];
          const double alpha = p[3] / 255.0;
          for (int c = 0; c < 3; ++c) sum[c] += weight * alpha * p[c];
          sum[3] += weight * alpha;
        }
      }
      uint8_t* q = &out[(static_cast<size_t>(y) * size + x) * 4];
      const double area = stepX * stepY;
      if (sum[3] > 0) {
        for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(sum[c] / sum[3] + 0.5);
      }
      q[3] = static_cast<uint8_t>(255.0 * sum[3] / area + 0.5);
    }
  }
  return out;
}

}  // namespace tools
