#pragma once
// The target indicator: a chevron 3 units across pointing along +y, lying in the
// z = 0 plane and facing -z, toward the eye it floats in front of. A slightly
// larger, translucent dark chevron just behind it keeps the bright one readable
// where it crosses a ship. It is drawn unlit, so its colour is its texture's.
#include <vector>

#include "tools/assetgen/image.h"
#include "tools/assetgen/mesh_builder.h"

namespace assetgen {

constexpr int kIndicatorTextureSize = 32;

// Outline, in order: tip, left wing, left foot, notch, right foot, right wing.
inline std::vector<V3> ChevronOutline() {
  return {{0, 1.1, 0}, {-1.5, -0.4, 0}, {-1.5, -1.1, 0}, {0, 0.4, 0}, {1.5, -1.1, 0}, {1.5, -0.4, 0}};
}

// The outline pushed out by `d` along every edge, corners mitred.
inline std::vector<V3> Grown(const std::vector<V3>& outline, double d) {
  const size_t n = outline.size();
  double area = 0;
  for (size_t i = 0; i < n; ++i) {
    const V3& p = outline[i];
    const V3& q = outline[(i + 1) % n];
    area += p.x * q.y - q.x * p.y;
  }
  const double turn = area > 0 ? 1 : -1;  // outward is to the right of a counter-clockwise walk
  auto outward = [&](const V3& a, const V3& b) {
    const V3 e = Normalized(b - a);
    return V3{e.y * turn, -e.x * turn, 0};
  };
  std::vector<V3> grown;
  for (size_t i = 0; i < n; ++i) {
    const V3 n1 = outward(outline[(i + n - 1) % n], outline[i]);
    const V3 n2 = outward(outline[i], outline[(i + 1) % n]);
    grown.push_back(outline[i] + (n1 + n2) * (d / (1 + Dot(n1, n2))));
  }
  return grown;
}

inline MeshBuilder BuildIndicator() {
  // The two arms as quads sharing the tip-notch diagonal.
  const std::vector<int> triangles = {0, 5, 4, 0, 4, 3, 0, 3, 2, 0, 2, 1};
  const V3 facing = {0, 0, -1};
  MeshBuilder mesh;
  // The halo comes first so that the chevron in front of it is drawn over it.
  std::vector<V3> halo = Grown(ChevronOutline(), 0.22);
  for (V3& p : halo) p.z = 0.05;
  mesh.Flat(halo, triangles, facing, 0, [](int, int, const V3&, double& u, double& v) {
    u = 0.75;
    v = 0.5;
  });
  mesh.Flat(ChevronOutline(), triangles, facing, 0, [](int, int, const V3& p, double& u, double& v) {
    u = 0.02 + 0.44 * (p.x + 1.5) / 3;
    v = 0.02 + 0.96 * (1.1 - p.y) / 2.2;
  });
  return mesh;
}

// Left half: the chevron, white-green at the tip to bright green at the feet.
// Right half: the halo's translucent dark green.
inline Image PaintIndicatorTexture() {
  Image img(kIndicatorTextureSize, kIndicatorTextureSize);
  const int half = kIndicatorTextureSize / 2;
  for (int y = 0; y < kIndicatorTextureSize; ++y) {
    const double t = (y + 0.5) / kIndicatorTextureSize;
    for (int x = 0; x < half; ++x) img.At(x, y) = Mix(Rgba{0.88, 1.0, 0.86, 1}, Rgba{0.30, 1.0, 0.42, 1}, t);
    for (int x = half; x < kIndicatorTextureSize; ++x) img.At(x, y) = Rgba{0.0, 0.12, 0.04, 0.45};
  }
  return img;
}

}  // namespace assetgen
