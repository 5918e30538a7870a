/*
 * Holds colours as doubles in a row-by-row canvas and turns them into bytes only at the end, so
 * repeated shading and blending lose nothing to rounding. The shape methods work out which pixels
 * they cover and hand each one to a single blending step, which clips to the canvas and preserves
 * alpha. Direct pixel access skips that clipping. The noise depends only on its arguments, so the
 * same calls repaint the same picture.
 */
#pragma once
// A small RGBA canvas for painting the procedural textures, with the few shapes
// the models need and a deterministic value noise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;
};

inline Rgba Mix(const Rgba& p, const Rgba& q, double t) {
  return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}
// May push channels above 1; nothing is clamped until Bytes, so a highlight factor such as 1.1 is
// allowed here.
inline Rgba Scaled(const Rgba& c, double s) { return {c.r * s, c.g * s, c.b * s, c.a}; }
inline double Clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }
// The edges may be given in falling order: SmoothStep(92, 70, 81) gives t = -11 / -22 = 0.5 and
// returns 0.5. Equal edges would divide by zero.
inline double SmoothStep(double e0, double e1, double x) {
  const double t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Integer hash to [0, 1): the same cell always gives the same value.
inline double Hash01(int x, int y, int seed) {
  // Unsigned arithmetic wraps by definition, so negative cells and large products hash
  // predictably.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFFu) / 16777216.0;
}

// Smooth value noise in [0, 1) with cells of `cell` pixels.
inline double ValueNoise(double x, double y, double cell, int seed) {
  const double fx = x / cell, fy = y / cell;
  // floor, unlike a plain cast, keeps cells the same size below zero and the fractions within 0 to
  // 1. Neighbouring cells hash the same shared corners, so the noise has no jumps between them.
  const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  const double tx = SmoothStep(0, 1, fx - ix), ty = SmoothStep(0, 1, fy - iy);
  const double a = Hash01(ix, iy, seed), b = Hash01(ix + 1, iy, seed);
  const double c = Hash01(ix, iy + 1, seed), d = Hash01(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

class Image {
 public:
  Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}

  int Width() const { return width; }
  int Height() const { return height; }
  // No bounds check: callers test Inside first or loop within the canvas.
  Rgba& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Rgba& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

  // Lays `c` over the pixel with coverage `amount`.
  void Blend(int x, int y, const Rgba& c, double amount) {
    if (!Inside(x, y) || amount <= 0) return;
    Rgba& p = At(x, y);
    const double a = p.a;
    p = Mix(p, c, Clamp01(amount));
    // Paint changes colour only; the pixel keeps the alpha it had.
    p.a = a;
  }

  // x1 and y1 are exclusive, so rectangles sharing an edge value neither overlap nor leave a gap.
  void FillRect(int x0, int y0, int x1, int y1, const Rgba& c, double amount = 1) {
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y) {
      for (int x = std::max(0, x0); x < std::min(width, x1); ++x) Blend(x, y, c, amount);
    }
  }

  // An ellipse with a soft one-pixel rim.
  void FillEllipse(double cx, double cy, double rx, double ry, const Rgba& c, double amount = 1) {
    for (int y = static_cast<int>(cy - ry - 2); y <= static_cast<int>(cy + ry + 2); ++y) {
      for (int x = static_cast<int>(cx - rx - 2); x <= static_cast<int>(cx + rx + 2); ++x) {
        const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        const double d = std::sqrt(dx * dx + dy * dy);
        // One pixel measured along the shorter radius. With both radii 10 this is 0.1, so coverage
        // falls from 1 at d = 0.95 through 0.5 at d = 1 to 0 at d = 1.05.
        const double edge = 1.0 / std::min(rx, ry);
        Blend(x, y, c, amount * Clamp01((1 - d) / edge + 0.5));
      }
    }
  }

  // A filled triangle, sampled once per pixel centre.
  void FillTriangle(double ax, double ay, double bx, double by, double cx, double cy, const Rgba& c,
                    double amount = 1) {
    const int x0 = static_cast<int>(std::floor(std::min({ax, bx, cx})));
    const int x1 = static_cast<int>(std::ceil(std::max({ax, bx, cx})));
    const int y0 = static_cast<int>(std::floor(std::min({ay, by, cy})));
    const int y1 = static_cast<int>(std::ceil(std::max({ay, by, cy})));
    auto edge = [](double px, double py, double qx, double qy, double x, double y) {
      return (qx - px) * (y - py) - (qy - py) * (x - px);
    };
    const double area = edge(ax, ay, bx, by, cx, cy);
    if (area == 0) return;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        // Dividing by the signed area makes all three weights positive inside for either winding
        // order.
        const double w0 = edge(bx, by, cx, cy, px, py) / area;
        const double w1 = edge(cx, cy, ax, ay, px, py) / area;
        const double w2 = edge(ax, ay, bx, by, px, py) / area;
        if (w0 >= 0 && w1 >= 0 && w2 >= 0) Blend(x, y, c, amount);
      }
    }
  }

  // Digits from a 3 x 5 grid, each cell `sx` by `sy` pixels; `flip` turns the text
  // half a turn (for a surface whose texture runs the other way).
  void Digits(const std::string& digits, int x, int y, int sx, int sy, const Rgba& c, bool flip) {
    static const char* const kGlyphs[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                            "101101111001001", "111100111001111", "111100111101111", "111001010010010",
                                            "111101111101111", "111101111001111"};
    const int n = static_cast<int>(digits.size());
    // Each digit advances four cells, three of glyph and one of gap, and the last gap is dropped:
    // "07" at 2 by 3 pixels measures 14 by 15.
    const int totalW = (n * 4 - 1) * sx, totalH = 5 * sy;
    for (int k = 0; k < n; ++k) {
      const char* glyph = kGlyphs[digits[k] - '0'];
      for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 3; ++col) {
          if (glyph[row * 3 + col] != '1') continue;
          int px = (k * 4 + col) * sx, py = row * sy;
          if (flip) {
            // Mirroring both axes within the text box gives the half turn, so x, y stays the box's
            // top-left corner either way.
            px = totalW - px - sx;
            py = totalH - py - sy;
          }
          FillRect(x + px, y + py, x + px + sx, y + py + sy, c);
        }
      }
    }
  }

  // 8-bit channels, rounded; `channels` 3 drops alpha.
  std::vector<uint8_t> Bytes(int channels) const {
    std::vector<uint8_t> out;
    out.reserve(pixels.size() * channels);
    for (const Rgba& p : pixels) {
      const double values[4] = {p.r, p.g, p.b, p.a};
      // Clamping comes first because an over-bright channel would otherwise wrap in the cast to 8
      // bits. `channels` may be at most 4.
      for (int k = 0; k < channels; ++k) out.push_back(static_cast<uint8_t>(std::lround(Clamp01(values[k]) * 255.0)));
    }
    return out;
  }

 private:
  int width, height;
  std::vector<Rgba> pixels;
};

}  // namespace assetgen
