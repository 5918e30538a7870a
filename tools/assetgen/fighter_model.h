#pragma once
// The fleet's fighter: a lofted hull with a bubble canopy, two engine nacelles with
// open intakes and glowing nozzles, a cranked wing carrying a gun pod on each side,
// and twin canted tail fins. About 205 units from the nose to the nozzles, the
// origin amidships. The gun pods' muzzles sit at (+-60, -5, 100), where the
// volleys start; their bores stay open along the line of fire so that a fresh bolt
// never meets its own ship.
#include <cmath>
#include <vector>

#include "tools/assetgen/fighter_atlas.h"
#include "tools/assetgen/mesh_builder.h"

namespace assetgen {

enum FighterMaterial : uint32_t { kHullMaterial = 0, kCanopyMaterial = 1, kGlowMaterial = 2 };

struct HullStation {
  double z, halfWidth, halfHeight, centreY, exponent;
};

// Smooth interpolation through stations sorted by descending z (Catmull-Rom
// tangents on the uneven spacing).
template <typename Station, typename Field>
double Interpolate(const std::vector<Station>& keys, double z, Field field) {
  const int n = static_cast<int>(keys.size());
  if (z >= keys.front().z) return field(keys.front());
  if (z <= keys.back().z) return field(keys.back());
  int k = 0;
  while (k + 1 < n && keys[k + 1].z > z) ++k;
  const auto slope = [&](int i) {
    const int a = std::max(i - 1, 0), b = std::min(i + 1, n - 1);
    return (field(keys[b]) - field(keys[a])) / (keys[b].z - keys[a].z);
  };
  const double z0 = keys[k].z, z1 = keys[k + 1].z, h = z1 - z0;
  const double t = (z - z0) / h;
  const double t2 = t * t, t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * field(keys[k]) + (t3 - 2 * t2 + t) * h * slope(k) +
         (-2 * t3 + 3 * t2) * field(keys[k + 1]) + (t3 - t2) * h * slope(k + 1);
}

// Point of a superellipse: exponent 2 is an ellipse, larger ones square it off.
inline void SuperEllipse(double angle, double exponent, double& c, double& s) {
  const double ca = std::cos(angle), sa = std::sin(angle);
  c = std::copysign(std::pow(std::fabs(ca), 2.0 / exponent), ca);
  s = std::copysign(std::pow(std::fabs(sa), 2.0 / exponent), sa);
}

inline const std::vector<HullStation>& HullStations() {
  static const std::vector<HullStation> stations = {
      {100, 0.0, 0.0, -0.5, 2.0},  {96, 2.6, 2.2, -0.3, 2.0},  {88, 5.5, 4.6, 0.2, 2.1},   {76, 8.5, 7.0, 0.8, 2.2},
      {60, 11.5, 9.2, 1.6, 2.3},   {42, 14.0, 11.0, 2.2, 2.5}, {20, 16.5, 12.0, 2.4, 2.7}, {-5, 18.5, 12.0, 2.2, 2.9},
      {-35, 18.5, 11.0, 1.8, 3.0}, {-65, 16.0, 9.5, 1.5, 3.0}, {-90, 12.5, 8.0, 1.2, 3.0}, {-100, 11.0, 7.0, 1.0, 3.0}};
  return stations;
}

inline HullStation HullAt(double z) {
  const auto& k = HullStations();
  return {z, Interpolate(k, z, [](const HullStation& s) { return s.halfWidth; }),
          Interpolate(k, z, [](const HullStation& s) { return s.halfHeight; }),
          Interpolate(k, z, [](const HullStation& s) { return s.centreY; }),
          Interpolate(k, z, [](const HullStation& s) { return s.exponent; })};
}

// Angle of ring point i of `segments`, starting under the keel and turning up the right side.
inline double RingAngle(int i, int segments) { return -kPi / 2 + 2 * kPi * i / segments; }

inline void AddHull(MeshBuilder& mesh) {
  constexpr int kSegments = 24;
  const std::vector<double> zs = {100, 98, 95, 91, 86,  80,  73,  65,  56,  46,
                                  35,  22, 8,  -6, -20, -36, -52, -68, -84, -100};
  std::vector<Ring> rings;
  for (double z : zs) {
    const HullStation s = HullAt(z);
    Ring ring;
    for (int i = 0; i < kSegments; ++i) {
      double c, sn;
      SuperEllipse(RingAngle(i, kSegments), s.exponent, c, sn);
      ring.push_back({s.halfWidth * c, s.centreY + s.halfHeight * sn, z});
    }
    rings.push_back(ring);
  }
  mesh.Loft(rings, true, kHullMaterial, [&](int j, int i, const V3&, double& u, double& v) {
    kAtlasHull.Map(HullTextureS(zs[j]), static_cast<double>(i) / kSegments, u, v);
  });
  // The tail plate between the nacelles.
  mesh.Cap(rings.back(), {0, 0, -1}, kHullMaterial,
           [&](int, int, const V3& p, double& u, double& v) { kAtlasDark.Map(0.5 + p.x / 40, 0.5 + p.y / 30, u, v); });
}

inline void AddCanopy(MeshBuilder& mesh) {
  constexpr int kSegments = 12;
  struct Key {
    double z, halfWidth, height;
  };
  const std::vector<Key> keys = {{64, 0, 0},     {58, 4.2, 3.2}, {48, 7.0, 6.6}, {34, 8.2, 8.4},
                                 {20, 7.8, 7.8}, {8, 6.4, 5.6},  {-2, 4.0, 3.0}, {-8, 0, 0}};
  const std::vector<double> zs = {64, 61, 56, 50, 42, 34, 26, 18, 10, 3, -3, -8};
  std::vector<Ring> rings;
  for (double z : zs) {
    const double w = Interpolate(keys, z, [](const Key& k) { return k.halfWidth; });
    const double h = Interpolate(keys, z, [](const Key& k) { return k.height; });
    const HullStation hull = HullAt(z);
    const double base = hull.centreY + hull.halfHeight - 2.5;
    Ring ring;
    for (int i = 0; i <= kSegments; ++i) {
      double c, s;
      SuperEllipse(kPi * i / kSegments, 2.4, c, s);
      ring.push_back({w * c, base + h * s, z});
    }
    rings.push_back(ring);
  }
  mesh.Loft(rings, false, kCanopyMaterial, [&](int j, int i, const V3&, double& u, double& v) {
    kAtlasCanopy.Map(CanopyTextureS(zs[j]), static_cast<double>(i) / kSegments, u, v);
  });
}

// A round ring about an axis parallel to z.
inline Ring Circle(double cx, double cy, double z, double radius, int segments) {
  Ring ring;
  for (int i = 0; i < segments; ++i) {
    const double a = RingAngle(i, segments);
    ring.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a), z});
  }
  return ring;
}

struct RadiusKey {
  double z, radius;
};

// A lofted body of revolution about (cx, cy) through the given stations.
inline void AddRoundBody(MeshBuilder& mesh, double cx, double cy, const std::vector<RadiusKey>& keys,
                         const std::vector<double>& zs, int segments, const AtlasRect& rect, double zFront,
                         double zBack) {
  std::vector<Ring> rings;
  for (double z : zs) {
    rings.push_back(Circle(cx, cy, z, Interpolate(keys, z, [](const RadiusKey& k) { return k.radius; }), segments));
  }
  mesh.Loft(rings, true, kHullMaterial, [&](int j, int i, const V3&, double& u, double& v) {
    rect.Map((zFront - zs[j]) / (zFront - zBack), static_cast<double>(i) / segments, u, v);
  });
}

// A flat annulus between two radii at one z, facing +z or -z.
inline void AddAnnulus(MeshBuilder& mesh, double cx, double cy, double z, double outer, double inner, int segments,
                       double facingZ, uint32_t material, const AtlasRect& rect) {
  mesh.Loft({Circle(cx, cy, z, outer, segments), Circle(cx, cy, z, inner, segments)}, true, material,
            [&](int j, int i, const V3&, double& u, double& v) {
              rect.Map(static_cast<double>(i) / segments, j == 0 ? 0.1 : 0.9, u, v);
            },
            MeshBuilder::Facing::kGiven, {0, 0, facingZ});
}

// A disc at one z, its texture a radial map of `rect`.
inline void AddDisc(MeshBuilder& mesh, double cx, double cy, double z, double radius, int segments, double facingZ,
                    uint32_t material, const AtlasRect& rect) {
  mesh.Cap(Circle(cx, cy, z, radius, segments), {0, 0, facingZ}, material,
           [&](int, int, const V3& p, double& u, double& v) {
             rect.Map(0.5 + 0.46 * (p.x - cx) / radius, 0.5 + 0.46 * (p.y - cy) / radius, u, v);
           });
}

inline void AddNacelle(MeshBuilder& mesh, double cx) {
  constexpr int kSegments = 14;
  constexpr double cy = -3.5;
  const std::vector<RadiusKey> keys = {{16, 6.8}, {10, 8.2}, {-8, 9.2}, {-50, 9.2}, {-84, 8.4}, {-96, 7.8}};
  const std::vector<double> zs = {16, 13, 8, -2, -18, -38, -58, -78, -90, -96};
  AddRoundBody(mesh, cx, cy, keys, zs, kSegments, kAtlasNacelle, kNacelleFront, kNacelleBack);
  // Intake: lip, a short duct seen from within, and the dark compressor face.
  AddAnnulus(mesh, cx, cy, 16, 6.8, 5.2, kSegments, 1, kHullMaterial, kAtlasDark);
  mesh.Loft(
      {Circle(cx, cy, 16, 5.2, kSegments), Circle(cx, cy, 11, 5.2, kSegments)}, true, kHullMaterial,
      [&](int j, int i, const V3&, double& u, double& v) {
        kAtlasDark.Map(static_cast<double>(i) / kSegments, j == 0 ? 0.2 : 0.8, u, v);
      },
      MeshBuilder::Facing::kInward);
  AddDisc(mesh, cx, cy, 11, 5.2, kSegments, 1, kHullMaterial, kAtlasDark);
  // Nozzle: petals, rim, the glowing throat and the flame disc deep inside.
  mesh.Loft({Circle(cx, cy, -96, 7.8, kSegments), Circle(cx, cy, -104, 7.0, kSegments)}, true, kHullMaterial,
            [&](int j, int i, const V3&, double& u, double& v) {
              kAtlasPetals.Map(static_cast<double>(i) / kSegments, j == 0 ? 0.05 : 0.95, u, v);
            });
  AddAnnulus(mesh, cx, cy, -104, 7.0, 5.9, kSegments, -1, kHullMaterial, kAtlasDark);
  mesh.Loft(
      {Circle(cx, cy, -104, 5.9, kSegments), Circle(cx, cy, -99, 4.6, kSegments)}, true, kGlowMaterial,
      [&](int j, int i, const V3&, double& u, double& v) {
        kAtlasThroat.Map(static_cast<double>(i) / kSegments, j == 0 ? 0.05 : 0.95, u, v);
      },
      MeshBuilder::Facing::kInward);
  AddDisc(mesh, cx, cy, -99, 4.6, kSegments, -1, kGlowMaterial, kAtlasGlow);
}

inline void AddGunPod(MeshBuilder& mesh, double cx) {
  constexpr int kSegments = 10;
  constexpr double cy = -5;
  const std::vector<RadiusKey> keys = {{80, 2.5},  {70, 3.0},  {56, 4.2},  {40, 4.8},
                                       {-36, 4.8}, {-54, 4.2}, {-62, 2.8}, {-66, 0}};
  const std::vector<double> zs = {80, 72, 62, 50, 30, 0, -36, -50, -58, -63, -66};
  AddRoundBody(mesh, cx, cy, keys, zs, kSegments, kAtlasPod, kPodFront, kPodBack);
  AddAnnulus(mesh, cx, cy, 80, 2.5, 1.9, kSegments, 1, kHullMaterial, kAtlasPod);
  // Barrel with a muzzle brake; the bore is open along the line of fire.
  const std::vector<RadiusKey> barrel = {{100, 2.3}, {95, 2.3}, {94, 1.9}, {80, 1.9}};
  AddRoundBody(mesh, cx, cy, barrel, {100, 95, 94, 80}, kSegments, kAtlasPod, kPodFront, kPodBack);
  AddAnnulus(mesh, cx, cy, 100, 2.3, 1.2, kSegments, 1, kHullMaterial, kAtlasDark);
  mesh.Loft(
      {Circle(cx, cy, 100, 1.2, kSegments), Circle(cx, cy, 93, 1.2, kSegments)}, true, kHullMaterial,
      [&](int j, int i, const V3&, double& u, double& v) {
        kAtlasDark.Map(static_cast<double>(i) / kSegments, j == 0 ? 0.3 : 0.9, u, v);
      },
      MeshBuilder::Facing::kInward);
  AddDisc(mesh, cx, cy, 93, 1.2, kSegments, 1, kHullMaterial, kAtlasDark);
}

// Half-thickness of a symmetric aerofoil at chord fraction c for a maximum thickness t.
inline double AerofoilHalfThickness(double c, double t) {
  return 5 * t * (0.2969 * std::sqrt(c) - 0.1260 * c - 0.3516 * c * c + 0.2843 * c * c * c - 0.1036 * c * c * c * c);
}

// Chord fractions around an aerofoil: over the top from the trailing edge to the
// leading edge, then back along the bottom.
inline const std::vector<double>& AerofoilChords() {
  static const std::vector<double> chords = {1.0, 0.82, 0.62, 0.42, 0.26, 0.13, 0.05,
                                             0.0, 0.05, 0.13, 0.26, 0.42, 0.62, 0.82};
  return chords;
}
inline bool AerofoilTop(int i) { return i < 7; }  // the entries before the leading edge

inline void AddWing(MeshBuilder& mesh, double side) {
  const std::vector<double> spans = {kWingRoot, 24, 40, 60, 74, 88, kWingTip};
  const auto& chords = AerofoilChords();
  std::vector<Ring> rings;
  for (double x : spans) {
    double leading, trailing;
    WingEdges(x, leading, trailing);
    const double camber = -4.5 + 2.5 * WingTextureS(x);
    const double thickness = 5.5 + (1.4 - 5.5) * WingTextureS(x);
    Ring ring;
    for (size_t i = 0; i < chords.size(); ++i) {
      const double c = chords[i];
      const double half = AerofoilHalfThickness(c, thickness);
      ring.push_back(
          {side * x, camber + (AerofoilTop(static_cast<int>(i)) ? half : -half), leading + c * (trailing - leading)});
    }
    rings.push_back(ring);
  }
  const int count = static_cast<int>(chords.size());
  // Top and bottom share one strip of the atlas, joined at the leading edge.
  mesh.Loft(rings, true, kHullMaterial, [&](int j, int i, const V3&, double& u, double& v) {
    const double c = chords[i % count];
    const bool top = i < count && AerofoilTop(i);
    kAtlasWing.Map(WingTextureS(spans[j]), top ? 0.5 * (1 - c) : 0.5 + 0.5 * c, u, v);
  });
  // Navigation light on the tip: green to starboard, red to port.
  mesh.Cap(rings.back(), {side, 0, 0}, kGlowMaterial, [&](int, int, const V3&, double& u, double& v) {
    (side > 0 ? kAtlasNavGreen : kAtlasNavRed).Map(0.5, 0.5, u, v);
  });
}

inline void AddFin(MeshBuilder& mesh, double side) {
  const V3 rootBase = {side * 9, 7.5, 0};
  const V3 tipBase = {side * 20, 36, 0};
  const V3 span = Normalized(tipBase - rootBase);
  const V3 across = Normalized(Cross(span, {0, 0, 1})) * side;  // out of the fin's right face
  const std::vector<double> stations = {0, 0.3, 0.6, 0.85, 1};
  const auto& chords = AerofoilChords();
  std::vector<Ring> rings;
  for (double s : stations) {
    const V3 base = Lerp(rootBase, tipBase, s);
    const double leading = -52 + (-86 + 52) * s;
    const double trailing = -98 + (-102 + 98) * s;
    const double thickness = 3.0 + (1.0 - 3.0) * s;
    Ring ring;
    for (size_t i = 0; i < chords.size(); ++i) {
      const double c = chords[i];
      const double half = AerofoilHalfThickness(c, thickness);
      const V3 p = base + across * (AerofoilTop(static_cast<int>(i)) ? half : -half);
      ring.push_back({p.x, p.y, leading + c * (trailing - leading)});
    }
    rings.push_back(ring);
  }
  const int count = static_cast<int>(chords.size());
  mesh.Loft(rings, true, kHullMaterial, [&](int j, int i, const V3&, double& u, double& v) {
    kAtlasFin.Map(chords[i % count], 1 - stations[j], u, v);
  });
  mesh.Cap(rings.back(), span, kHullMaterial,
           [&](int, int, const V3&, double& u, double& v) { kAtlasFin.Map(0.5, 0.02, u, v); });
}

inline MeshBuilder BuildFighter() {
  MeshBuilder mesh;
  AddHull(mesh);
  AddCanopy(mesh);
  for (double side : {1.0, -1.0}) {
    AddNacelle(mesh, side * 26);
    AddWing(mesh, side);
    AddGunPod(mesh, side * 60);
    AddFin(mesh, side);
  }
  mesh.Compact();
  return mesh;
}

}  // namespace assetgen
