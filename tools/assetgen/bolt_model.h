#pragma once
// The bolt: a streak 8 units wide (along y) and 150 long, from the bolt's position
// forward along +z, in the y-z plane. The drawing turns the bolt about its line of
// flight so that its right axis points away from the eye, so the eye looks at the
// -x side; a second face toward +x keeps the streak visible whatever culling does.
// Bolts are drawn unlit: the texture alone gives colour and coverage.
#include <cmath>

#include "tools/assetgen/image.h"
#include "tools/assetgen/mesh_builder.h"

namespace assetgen {

constexpr double kBoltHalfWidth = 4;
constexpr double kBoltLength = 150;
constexpr int kBoltTextureWidth = 32;    // across the streak
constexpr int kBoltTextureHeight = 128;  // along it, the head in the top row

inline MeshBuilder BuildBolt() {
  const std::vector<V3> corners = {{0, -kBoltHalfWidth, 0},
                                   {0, kBoltHalfWidth, 0},
                                   {0, kBoltHalfWidth, kBoltLength},
                                   {0, -kBoltHalfWidth, kBoltLength}};
  const auto uv = [](int, int, const V3& p, double& u, double& v) {
    u = (p.y + kBoltHalfWidth) / (2 * kBoltHalfWidth);
    v = (kBoltLength - p.z) / kBoltLength;
  };
  MeshBuilder mesh;
  mesh.Flat(corners, {0, 1, 2, 0, 2, 3}, {-1, 0, 0}, 0, uv);
  mesh.Flat(corners, {0, 1, 2, 0, 2, 3}, {1, 0, 0}, 0, uv);
  return mesh;
}

// A white-hot core in an orange-red sheath, rounded at the head and fading toward
// the tail. Alpha runs from 255 in the core down to the alpha test's cut-off of 32
// at the sheath's edge and is 0 outside it, so the cut falls on a faint edge.
inline Image PaintBoltTexture() {
  Image img(kBoltTextureWidth, kBoltTextureHeight);
  for (int y = 0; y < kBoltTextureHeight; ++y) {
    const double along = (y + 0.5) / kBoltTextureHeight;  // 0 at the head
    const double head = std::sqrt(SmoothStep(0.0, 0.08, along));
    const double tail = 1 - SmoothStep(0.25, 1.0, along);
    const double width = head * (0.35 + 0.65 * tail);
    for (int x = 0; x < kBoltTextureWidth; ++x) {
      const double across = std::fabs((x + 0.5) / kBoltTextureWidth * 2 - 1);  // 0 on the axis
      // The sheath ends short of the quad's sides, which therefore never show.
      const double r = width > 0 ? across / (0.88 * width) : 2;
      const double sheath = r < 1 ? std::exp(-2.2 * r * r) : 0;
      const double core = std::exp(-14 * r * r) * (0.4 + 0.6 * tail);
      Rgba c = Mix(Rgba{1.0, 0.30, 0.08, 1}, Rgba{1.0, 0.78, 0.35, 1}, Clamp01(sheath * 1.3 - 0.2));
      c = Mix(c, Rgba{1.0, 1.0, 0.92, 1}, Clamp01(core * 1.5));
      const double alpha = sheath > 0 ? (32.0 + 223.0 * Clamp01(sheath * (0.55 + 0.45 * tail))) / 255.0 : 0.0;
      c.a = alpha * Clamp01(tail * 4);
      if (c.a < 32.0 / 255.0) c.a = 0;
      img.At(x, y) = c;
    }
  }
  return img;
}

}  // namespace assetgen
