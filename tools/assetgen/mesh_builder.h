#pragma once
// Triangle meshes built from lofted rings, in the model conventions of drovik:
// left-handed, +x right, +y up, +z forward. A face is front-facing when its corners
// run clockwise as seen from outside, which makes (v1 - v0) x (v2 - v0) point
// outward; every face added here is turned to agree with the outward direction
// its vertices' normals give, so no part can come out inside out.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace assetgen {

constexpr double kPi = 3.14159265358979323846;

struct V3 {
  double x = 0, y = 0, z = 0;
  V3 operator+(const V3& b) const { return {x + b.x, y + b.y, z + b.z}; }
  V3 operator-(const V3& b) const { return {x - b.x, y - b.y, z - b.z}; }
  V3 operator*(double s) const { return {x * s, y * s, z * s}; }
  V3 operator-() const { return {-x, -y, -z}; }
};

inline double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(const V3& a, const V3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(const V3& a) { return std::sqrt(Dot(a, a)); }
inline V3 Normalized(const V3& a) {
  const double l = Length(a);
  return l > 0 ? a * (1.0 / l) : V3{};
}
inline V3 Lerp(const V3& a, const V3& b, double t) { return a + (b - a) * t; }

struct Vertex {
  V3 position;
  V3 normal;
  double u = 0, v = 0;
};

struct Face {
  uint32_t a, b, c;
  uint32_t material;
};

// A closed or open ring of points, one cross-section of a lofted part.
using Ring = std::vector<V3>;

// Texture coordinates of ring j, point i (i runs to the point count, so a closed
// ring's seam gets its own coordinates at i == count).
using UvMap = std::function<void(int j, int i, const V3& p, double& u, double& v)>;

class MeshBuilder {
 public:
  std::vector<Vertex> vertices;
  std::vector<Face> faces;

  uint32_t AddVertex(const V3& p, const V3& n, double u, double v) {
    vertices.push_back({p, Normalized(n), u, v});
    return static_cast<uint32_t>(vertices.size() - 1);
  }

  // Adds the triangle turned so that its clockwise side faces `outward`.
  // Triangles without area are dropped.
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c, uint32_t material, const V3& outward) {
    const V3& p0 = vertices[a].position;
    const V3 n = Cross(vertices[b].position - p0, vertices[c].position - p0);
    if (Length(n) < 1e-9) return;
    if (Dot(n, outward) < 0) std::swap(b, c);
    faces.push_back({a, b, c, material});
  }
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c, uint32_t material) {
    const V3 outward = vertices[a].normal + vertices[b].normal + vertices[c].normal;
    AddTriangle(a, b, c, material, outward);
  }

  enum class Facing { kOutward, kInward, kGiven };

  // A smooth surface through rings of equal size. Normals come from the grid's
  // neighbours and are turned away from each ring's centroid (kOutward), toward it
  // (kInward: the bore of a tube seen from within), or are all `given` (kGiven: a
  // flat ring between two radii).
  void Loft(const std::vector<Ring>& rings, bool closed, uint32_t material, const UvMap& uv,
            Facing facing = Facing::kOutward, const V3& given = {}) {
    const int rows = static_cast<int>(rings.size());
    const int count = static_cast<int>(rings[0].size());
    const int columns = closed ? count + 1 : count;
    std::vector<V3> centroids(rows);
    for (int j = 0; j < rows; ++j) {
      V3 sum;
      for (const V3& p : rings[j]) sum = sum + p;
      centroids[j] = sum * (1.0 / count);
    }
    const uint32_t first = static_cast<uint32_t>(vertices.size());
    for (int j = 0; j < rows; ++j) {
      for (int i = 0; i < columns; ++i) {
        const int k = i % count;
        const V3& p = rings[j][k];
        const int before = closed ? (k + count - 1) % count : std::max(k - 1, 0);
        const int after = closed ? (k + 1) % count : std::min(k + 1, count - 1);
        const V3 around = rings[j][after] - rings[j][before];
        const V3 along = rings[std::min(j + 1, rows - 1)][k] - rings[std::max(j - 1, 0)][k];
        V3 hint = p - centroids[j];
        if (Length(hint) < 1e-9) {
          // A ring shrunk to a point: the tip looks out along the axis.
          hint =
              j == 0 ? centroids[0] - centroids[std::min(1, rows - 1)] : centroids[j] - centroids[std::max(j - 1, 0)];
        }
        if (facing == Facing::kInward) hint = -hint;
        V3 n = Cross(around, along);
        if (Length(n) < 1e-9) n = hint;
        if (Dot(n, hint) < 0) n = -n;
        if (facing == Facing::kGiven) n = given;
        double u = 0, v = 0;
        uv(j, i, p, u, v);
        AddVertex(p, n, u, v);
      }
    }
    for (int j = 0; j + 1 < rows; ++j) {
      for (int i = 0; i + 1 < columns; ++i) {
        const uint32_t a = first + j * columns + i;
        const uint32_t b = a + 1;
        const uint32_t c = a + columns + 1;
        const uint32_t d = a + columns;
        AddTriangle(a, b, c, material);
        AddTriangle(a, c, d, material);
      }
    }
  }

  // A flat fan closing a ring, every vertex with the normal `facing`.
  void Cap(const Ring& ring, const V3& facing, uint32_t material, const UvMap& uv) {
    V3 centre;
    for (const V3& p : ring) centre = centre + p;
    centre = centre * (1.0 / ring.size());
    const int count = static_cast<int>(ring.size());
    double cu = 0, cv = 0;
    uv(-1, 0, centre, cu, cv);
    const uint32_t hub = AddVertex(centre, facing, cu, cv);
    const uint32_t first = static_cast<uint32_t>(vertices.size());
    for (int i = 0; i < count; ++i) {
      double u = 0, v = 0;
      uv(0, i, ring[i], u, v);
      AddVertex(ring[i], facing, u, v);
    }
    for (int i = 0; i < count; ++i) AddTriangle(hub, first + i, first + (i + 1) % count, material, facing);
  }

  // Drops vertices that no face uses (the spare seam corner of a pointed tip).
  void Compact() {
    std::vector<uint32_t> remap(vertices.size(), UINT32_MAX);
    for (const Face& f : faces) remap[f.a] = remap[f.b] = remap[f.c] = 0;
    std::vector<Vertex> kept;
    for (size_t i = 0; i < vertices.size(); ++i) {
      if (remap[i] == UINT32_MAX) continue;
      remap[i] = static_cast<uint32_t>(kept.size());
      kept.push_back(vertices[i]);
    }
    for (Face& f : faces) {
      f.a = remap[f.a];
      f.b = remap[f.b];
      f.c = remap[f.c];
    }
    vertices = std::move(kept);
  }

  // A flat polygon given as triangles over its own corner list.
  void Flat(const std::vector<V3>& corners, const std::vector<int>& triangles, const V3& facing, uint32_t material,
            const UvMap& uv) {
    const uint32_t first = static_cast<uint32_t>(vertices.size());
    for (size_t i = 0; i < corners.size(); ++i) {
      double u = 0, v = 0;
      uv(0, static_cast<int>(i), corners[i], u, v);
      AddVertex(corners[i], facing, u, v);
    }
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
      AddTriangle(first + triangles[t], first + triangles[t + 1], first + triangles[t + 2], material, facing);
    }
  }
};

// A rectangle of the texture atlas in pixels; maps (s, t) in [0, 1] into it.
struct AtlasRect {
  double x0, y0, x1, y1;
  double size;  // atlas side in pixels
  void Map(double s, double t, double& u, double& v) const {
    u = (x0 + s * (x1 - x0)) / size;
    v = (y0 + t * (y1 - y0)) / size;
  }
};

}  // namespace assetgen
