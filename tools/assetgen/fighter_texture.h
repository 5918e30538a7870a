#pragma once
// The fighter's paint: a two-tone scheme (blue-grey above, light grey below) with
// panel lines, an orange trim, the squadron number on the flanks, a wing emblem,
// and the hot parts of the engines. Everything is placed in model units through
// the atlas so that it lands where the model expects it.
#include <cmath>
#include <string>

#include "tools/assetgen/fighter_atlas.h"
#include "tools/assetgen/image.h"

namespace assetgen {

namespace paint {
constexpr Rgba kUpper = {0.46, 0.52, 0.62, 1};
constexpr Rgba kLower = {0.72, 0.74, 0.77, 1};
constexpr Rgba kTrim = {0.95, 0.42, 0.08, 1};
constexpr Rgba kNavy = {0.10, 0.16, 0.30, 1};
constexpr Rgba kWhite = {0.95, 0.95, 0.92, 1};
constexpr Rgba kMatte = {0.14, 0.15, 0.17, 1};
constexpr Rgba kMetal = {0.55, 0.57, 0.60, 1};
constexpr Rgba kGunmetal = {0.28, 0.30, 0.33, 1};
constexpr Rgba kSoot = {0.07, 0.07, 0.08, 1};
constexpr Rgba kHazard = {0.95, 0.78, 0.10, 1};
}  // namespace paint

// Pixel position of a point given in a rectangle's own (s, t).
inline double AtlasX(const AtlasRect& r, double s) { return r.x0 + s * (r.x1 - r.x0); }
inline double AtlasY(const AtlasRect& r, double t) { return r.y0 + t * (r.y1 - r.y0); }

// Weathering: a little large-scale mottling and a per-panel shade.
inline Rgba Weathered(const Rgba& base, double x, double y, int panel) {
  const double mottle = 0.93 + 0.08 * ValueNoise(x, y, 9, 3) + 0.03 * ValueNoise(x, y, 3, 5);
  const double shade = 0.97 + 0.06 * Hash01(panel, 17, 11);
  return Scaled(base, mottle * shade);
}

// A panel seam: a dark line with a faint highlight beside it.
inline void Seam(Image& img, int x0, int y0, int x1, int y1, bool vertical) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (img.Inside(x, y)) img.At(x, y) = Scaled(img.At(x, y), 0.58);
    }
  }
  if (vertical) {
    for (int y = y0; y < y1; ++y) {
      if (img.Inside(x1, y)) img.At(x1, y) = Scaled(img.At(x1, y), 1.1);
    }
  } else {
    for (int x = x0; x < x1; ++x) {
      if (img.Inside(x, y1)) img.At(x, y1) = Scaled(img.At(x, y1), 1.1);
    }
  }
}

inline int Px(double v) { return static_cast<int>(std::lround(v)); }

inline void PaintHull(Image& img) {
  const AtlasRect& r = kAtlasHull;
  const std::vector<double> bays = {93, 76, 62, 46, 28, 10, -8, -26, -44, -62, -80, -92};
  auto bayOf = [&](double z) {
    int k = 0;
    while (k < static_cast<int>(bays.size()) && z < bays[k]) ++k;
    return k;
  };
  for (int y = Px(r.y0); y < Px(r.y1); ++y) {
    const double t = (y + 0.5 - r.y0) / (r.y1 - r.y0);
    const double up = std::sin(2 * kPi * t - kPi / 2);  // 1 on the spine, -1 under the keel
    for (int x = Px(r.x0); x < Px(r.x1); ++x) {
      const double z = 100 - 200 * (x + 0.5 - r.x0) / (r.x1 - r.x0);
      const Rgba base = Mix(paint::kLower, paint::kUpper, SmoothStep(0.12, 0.2, up));
      img.At(x, y) = Weathered(base, x, y, bayOf(z) * 8 + static_cast<int>(t * 8));
      // Trim line along the chine, from the nose to the wing root.
      if (up > 0.12 && up < 0.2 && z < 90 && z > -30) img.At(x, y) = paint::kTrim;
      // Anti-glare panel ahead of the canopy, narrowing to the nose.
      const double glareHalfWidth = 0.35 * SmoothStep(92, 70, z);
      if (z > 62 && z < 92 && std::fabs(t - 0.5) * 2 * kPi < glareHalfWidth) img.At(x, y) = paint::kMatte;
      // Radome.
      if (z > 94) img.At(x, y) = Scaled(paint::kMatte, 1.4);
      // Squadron band round the nose.
      if (z > 84 && z < 88) img.At(x, y) = paint::kTrim;
    }
  }
  // Seams round the hull between the bays, and along it at four places.
  for (double z : bays) {
    const int x = Px(AtlasX(r, HullTextureS(z)));
    Seam(img, x, Px(r.y0), x + 1, Px(r.y1), true);
  }
  for (size_t k = 0; k + 1 < bays.size(); ++k) {
    const int x0 = Px(AtlasX(r, HullTextureS(bays[k]))), x1 = Px(AtlasX(r, HullTextureS(bays[k + 1])));
    for (double t : {0.08, 0.36, 0.64, 0.92}) {
      const double shifted = t + ((k % 2) ? 0.05 : 0.0);
      const int y = Px(AtlasY(r, shifted));
      Seam(img, x0 + 1, y, x1, y + 1, false);
    }
  }
  // Cooling vents on the spine behind the canopy.
  for (double z : {-30.0, -36.0, -42.0}) {
    const int x = Px(AtlasX(r, HullTextureS(z)));
    img.FillRect(x, Px(AtlasY(r, 0.47)), x + 2, Px(AtlasY(r, 0.53)), paint::kSoot);
  }
  // The number on both flanks, under the canopy's front. The right flank's strip
  // runs tail-ward and upward, so its digits are painted turned round.
  const int x = Px(AtlasX(r, HullTextureS(56)));
  img.Digits("07", x, Px(AtlasY(r, 0.30)), 2, 3, paint::kWhite, true);
  img.Digits("07", x, Px(AtlasY(r, 0.70)) - 15, 2, 3, paint::kWhite, false);
}

inline void PaintWing(Image& img) {
  const AtlasRect& r = kAtlasWing;
  auto spanX = [&](double x) { return AtlasX(r, WingTextureS(x)); };
  auto topY = [&](double c) { return AtlasY(r, 0.5 * (1 - c)); };
  auto bottomY = [&](double c) { return AtlasY(r, 0.5 + 0.5 * c); };
  for (int y = Px(r.y0); y < Px(r.y1); ++y) {
    const double t = (y + 0.5 - r.y0) / (r.y1 - r.y0);
    const bool top = t < 0.5;
    const double c = top ? 1 - 2 * t : 2 * t - 1;
    for (int x = Px(r.x0); x < Px(r.x1); ++x) {
      const double span = kWingRoot + (kWingTip - kWingRoot) * (x + 0.5 - r.x0) / (r.x1 - r.x0);
      Rgba base = top ? paint::kUpper : paint::kLower;
      if (c < 0.06) base = paint::kMetal;  // leading-edge strip
      img.At(x, y) = Weathered(base, x, y, static_cast<int>(span / 14) + (c > 0.4 ? 50 : 0) + (top ? 0 : 100));
      if (span > 90 && span < 95) img.At(x, y) = paint::kTrim;
    }
  }
  for (double span : {30.0, 44.0, 60.0, 74.0, 88.0}) {
    const int x = Px(spanX(span));
    Seam(img, x, Px(r.y0), x + 1, Px(r.y1), true);
  }
  for (double c : {0.35, 0.78}) {
    Seam(img, Px(r.x0), Px(topY(c)), Px(r.x1), Px(topY(c)) + 1, false);
    Seam(img, Px(r.x0), Px(bottomY(c)), Px(r.x1), Px(bottomY(c)) + 1, false);
  }
  // Emblem on the top of each wing: a ringed disc with a chevron pointing forward,
  // drawn in texels so that it comes out round on the wing.
  const double ex = spanX(76), ey = topY(0.45);
  const double rx = 7.5 * (r.x1 - r.x0) / (kWingTip - kWingRoot);
  double leading, trailing;
  WingEdges(76, leading, trailing);
  const double ry = 7.5 / (leading - trailing) * (r.y1 - r.y0) / 2;
  img.FillEllipse(ex, ey, rx, ry, paint::kNavy);
  img.FillEllipse(ex, ey, rx * 0.8, ry * 0.8, paint::kWhite);
  // On the top strip the leading edge lies toward larger t, so the chevron points that way.
  img.FillTriangle(ex - rx * 0.55, ey - ry * 0.45, ex + rx * 0.55, ey - ry * 0.45, ex, ey + ry * 0.62, paint::kTrim);
  img.FillTriangle(ex - rx * 0.3, ey - ry * 0.5, ex + rx * 0.3, ey - ry * 0.5, ex, ey + ry * 0.05, paint::kWhite);
  // A navy stripe under each wing.
  img.FillRect(Px(spanX(64)), Px(bottomY(0.15)), Px(spanX(68)), Px(bottomY(0.7)), paint::kNavy);
}

inline void PaintNacelle(Image& img) {
  const AtlasRect& r = kAtlasNacelle;
  for (int y = Px(r.y0); y < Px(r.y1); ++y) {
    for (int x = Px(r.x0); x < Px(r.x1); ++x) {
      const double z = kNacelleFront - (kNacelleFront - kNacelleBack) * (x + 0.5 - r.x0) / (r.x1 - r.x0);
      const Rgba heat = {0.36, 0.30, 0.27, 1};
      img.At(x, y) = Weathered(Mix(paint::kMetal, heat, SmoothStep(-70, -92, z)), x, y, z > -46 ? 1 : 2);
      if (z > 11.5 && z < 14) img.At(x, y) = Rgba{0.80, 0.12, 0.10, 1};  // intake warning band
    }
  }
  for (double z : {8.0, -12.0, -46.0, -80.0}) {
    const int x = Px(AtlasX(r, NacelleTextureS(z)));
    Seam(img, x, Px(r.y0), x + 1, Px(r.y1), true);
  }
}

inline void PaintPod(Image& img) {
  const AtlasRect& r = kAtlasPod;
  for (int y = Px(r.y0); y < Px(r.y1); ++y) {
    for (int x = Px(r.x0); x < Px(r.x1); ++x) {
      const double z = kPodFront - (kPodFront - kPodBack) * (x + 0.5 - r.x0) / (r.x1 - r.x0);
      Rgba base = z > 79 ? paint::kGunmetal : paint::kLower;
      img.At(x, y) = Weathered(base, x, y, z > 30 ? 3 : 4);
      // Hazard stripes round the pod where the barrel housing starts.
      if (z > 58 && z < 66) img.At(x, y) = ((x + y) / 3) % 2 ? paint::kHazard : paint::kSoot;
    }
  }
  for (double z : {44.0, 10.0, -36.0}) {
    const int x = Px(AtlasX(r, PodTextureS(z)));
    Seam(img, x, Px(r.y0), x + 1, Px(r.y1), true);
  }
}

inline void PaintFin(Image& img) {
  const AtlasRect& r = kAtlasFin;
  for (int y = Px(r.y0); y < Px(r.y1); ++y) {
    const double tipward = 1 - (y + 0.5 - r.y0) / (r.y1 - r.y0);
    for (int x = Px(r.x0); x < Px(r.x1); ++x) {
      const double c = (x + 0.5 - r.x0) / (r.x1 - r.x0);
      Rgba base = c < 0.05 ? paint::kMetal : paint::kUpper;
      if (tipward > 0.86) base = paint::kTrim;
      if (tipward > 0.40 && tipward < 0.52) base = paint::kNavy;
      img.At(x, y) = Weathered(base, x, y, 7);
    }
  }
  Seam(img, Px(AtlasX(r, 0.68)), Px(r.y0), Px(AtlasX(r, 0.68)) + 1, Px(r.y1), true);
}

inline void PaintCanopy(Image& img) {
  const AtlasRect& r = kAtlasCanopy;
  const Rgba frame = {0.34, 0.37, 0.42, 1};
  for (int y = Px(r.y0); y < Px(r.y1); ++y) {
    const double t = (y + 0.5 - r.y0) / (r.y1 - r.y0);
    const double up = std::sin(kPi * t);
    for (int x = Px(r.x0); x < Px(r.x1); ++x) {
      const double s = (x + 0.5 - r.x0) / (r.x1 - r.x0);
      Rgba glass = Mix(Rgba{0.04, 0.07, 0.13, 1}, Rgba{0.20, 0.30, 0.45, 1}, up);
      // A sky reflection sweeping across the bubble.
      const double streak = std::fabs((s - 0.35) + 0.4 * (t - 0.5));
      glass = Mix(glass, Rgba{0.55, 0.68, 0.85, 1}, 0.6 * SmoothStep(0.06, 0.0, streak));
      const double z = 64 - 72 * s;
      const bool bow = std::fabs(z - 50) < 1.2 || std::fabs(z - 20) < 1.2;
      const bool sill = t < 0.06 || t > 0.94;
      img.At(x, y) = (bow || sill || z > 60 || z < -4) ? frame : glass;
    }
  }
}

inline void PaintEngineParts(Image& img) {
  const AtlasRect& dark = kAtlasDark;
  for (int y = Px(dark.y0); y < Px(dark.y1); ++y) {
    for (int x = Px(dark.x0); x < Px(dark.x1); ++x) {
      // Compressor blades for the intake faces, which map this square radially.
      const double dx = x + 0.5 - (dark.x0 + dark.x1) / 2, dy = y + 0.5 - (dark.y0 + dark.y1) / 2;
      const double blade = 0.5 + 0.5 * std::cos(10 * std::atan2(dy, dx) + 0.1 * std::hypot(dx, dy));
      img.At(x, y) = Scaled(paint::kSoot, 0.8 + 0.7 * blade);
    }
  }
  const AtlasRect& petals = kAtlasPetals;
  for (int y = Px(petals.y0); y < Px(petals.y1); ++y) {
    const double t = (y + 0.5 - petals.y0) / (petals.y1 - petals.y0);
    for (int x = Px(petals.x0); x < Px(petals.x1); ++x) {
      const Rgba c = Mix(Rgba{0.42, 0.42, 0.45, 1}, Rgba{0.30, 0.22, 0.18, 1}, t);
      img.At(x, y) = (x % 3 == 0) ? Scaled(c, 0.6) : c;
    }
  }
  const AtlasRect& throat = kAtlasThroat;
  for (int y = Px(throat.y0); y < Px(throat.y1); ++y) {
    const double t = (y + 0.5 - throat.y0) / (throat.y1 - throat.y0);
    for (int x = Px(throat.x0); x < Px(throat.x1); ++x) {
      img.At(x, y) = Mix(Rgba{0.35, 0.15, 0.06, 1}, Rgba{1.0, 0.58, 0.16, 1}, SmoothStep(0.0, 0.9, t));
    }
  }
  img.FillRect(Px(kAtlasNavGreen.x0), Px(kAtlasNavGreen.y0), Px(kAtlasNavGreen.x1), Px(kAtlasNavGreen.y1),
               Rgba{0.35, 1.0, 0.45, 1});
  img.FillRect(Px(kAtlasNavRed.x0), Px(kAtlasNavRed.y0), Px(kAtlasNavRed.x1), Px(kAtlasNavRed.y1),
               Rgba{1.0, 0.22, 0.16, 1});
  img.FillRect(Px(kAtlasNavGreen.x0), Px(kAtlasNavGreen.y1), Px(kAtlasNavRed.x1), Px(kAtlasGlow.y1), paint::kSoot);
  const AtlasRect& glow = kAtlasGlow;
  for (int y = Px(glow.y0); y < Px(glow.y1); ++y) {
    for (int x = Px(glow.x0); x < Px(glow.x1); ++x) {
      const double dx = (x + 0.5 - (glow.x0 + glow.x1) / 2) / ((glow.x1 - glow.x0) * 0.46);
      const double dy = (y + 0.5 - (glow.y0 + glow.y1) / 2) / ((glow.y1 - glow.y0) * 0.46);
      const double d = std::min(1.0, std::hypot(dx, dy));
      Rgba c = Mix(Rgba{1.0, 0.97, 0.88, 1}, Rgba{1.0, 0.78, 0.32, 1}, SmoothStep(0.15, 0.55, d));
      img.At(x, y) = Mix(c, Rgba{1.0, 0.42, 0.10, 1}, SmoothStep(0.55, 1.0, d));
    }
  }
}

inline Image PaintFighterTexture() {
  Image img(kFighterAtlasSize, kFighterAtlasSize);
  PaintHull(img);
  PaintWing(img);
  PaintNacelle(img);
  PaintPod(img);
  PaintFin(img);
  PaintCanopy(img);
  PaintEngineParts(img);
  return img;
}

}  // namespace assetgen
