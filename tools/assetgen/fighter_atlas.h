#pragma once
// Where each part of the fighter finds its paint in the one 256 x 256 texture.
// The model maps its surfaces into these rectangles and the painter fills them,
// so both sides agree on the lengths that the strips stand for.
#include <algorithm>

#include "tools/assetgen/mesh_builder.h"

namespace assetgen {

constexpr int kFighterAtlasSize = 256;

// Hull, unrolled: s from the nose (z 100) to the tail (z -100), t once round the
// section starting under the keel and turning up the right side.
constexpr AtlasRect kAtlasHull = {0, 0, 256, 128, kFighterAtlasSize};
// Wings: s from the root (x 10, inside the hull) to the tip (x 100); t over the top from the
// trailing edge (0) to the leading edge (0.5) and back along the bottom (1).
constexpr AtlasRect kAtlasWing = {0, 128, 256, 200, kFighterAtlasSize};
// Nacelles from the intake (z 16) to the nozzle (z -96); pods from the muzzle
// (z 100) to the tail cone (z -66); t once round, as on the hull.
constexpr AtlasRect kAtlasNacelle = {0, 200, 128, 224, kFighterAtlasSize};
constexpr AtlasRect kAtlasPod = {128, 200, 256, 224, kFighterAtlasSize};
// Fins: s along the chord from the leading edge, t from the tip (0) to the root (1).
constexpr AtlasRect kAtlasFin = {0, 224, 64, 256, kFighterAtlasSize};
// Canopy: s from its front (z 64) to its back (z -8), t across from right to left.
constexpr AtlasRect kAtlasCanopy = {64, 224, 128, 256, kFighterAtlasSize};
constexpr AtlasRect kAtlasDark = {128, 224, 152, 256, kFighterAtlasSize};
constexpr AtlasRect kAtlasPetals = {152, 224, 176, 256, kFighterAtlasSize};
// Nozzle throat: t from the rim (0) to the flame (1).
constexpr AtlasRect kAtlasThroat = {176, 224, 200, 256, kFighterAtlasSize};
constexpr AtlasRect kAtlasNavGreen = {200, 224, 212, 236, kFighterAtlasSize};
constexpr AtlasRect kAtlasNavRed = {212, 224, 224, 236, kFighterAtlasSize};
// Flame disc: radial, the centre of the square is the centre of the disc.
constexpr AtlasRect kAtlasGlow = {224, 224, 256, 256, kFighterAtlasSize};

constexpr double kWingRoot = 10;
constexpr double kWingTip = 100;

// Lengths of the nacelles and the gun pods, front to back.
constexpr double kNacelleFront = 16, kNacelleBack = -96;
constexpr double kPodFront = 100, kPodBack = -66;

inline double HullTextureS(double z) { return (100 - z) / 200; }
inline double WingTextureS(double x) { return (x - kWingRoot) / (kWingTip - kWingRoot); }
inline double CanopyTextureS(double z) { return (64 - z) / 72; }
inline double NacelleTextureS(double z) { return (kNacelleFront - z) / (kNacelleFront - kNacelleBack); }
inline double PodTextureS(double z) { return (kPodFront - z) / (kPodFront - kPodBack); }

// Leading and trailing edge of the wing at span x (right side).
inline void WingEdges(double x, double& leading, double& trailing) {
  struct Key {
    double x, leading, trailing;
  };
  static const Key keys[] = {{kWingRoot, 46, -76}, {40, 30, -74}, {60, 12, -72}, {kWingTip, -40, -64}};
  int k = 0;
  while (k < 2 && x > keys[k + 1].x) ++k;
  const double t = std::clamp((x - keys[k].x) / (keys[k + 1].x - keys[k].x), 0.0, 1.0);
  leading = keys[k].leading + (keys[k + 1].leading - keys[k].leading) * t;
  trailing = keys[k].trailing + (keys[k + 1].trailing - keys[k].trailing) * t;
}

}  // namespace assetgen
