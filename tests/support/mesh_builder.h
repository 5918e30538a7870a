#pragma once
// Small meshes built in code for the mesh tests: position, normal and one UV set (0x112).
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/d3dx_mesh.h"

struct BuiltVertex {
  Vec3 position;
  Vec3 normal;
  float u = 0, v = 0;
};

inline ID3DXMesh* BuildMesh(const std::vector<BuiltVertex>& vertices, const std::vector<uint32_t>& indices,
                            const std::vector<DWORD>& attributes = {}) {
  auto* mesh = new ID3DXMesh(D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, nullptr);
  mesh->vertexData.resize(vertices.size() * 32);
  for (size_t i = 0; i < vertices.size(); ++i) {
    BYTE* at = mesh->vertexData.data() + i * 32;
    std::memcpy(at, &vertices[i].position, 12);
    std::memcpy(at + 12, &vertices[i].normal, 12);
    std::memcpy(at + 24, &vertices[i].u, 4);
    std::memcpy(at + 28, &vertices[i].v, 4);
  }
  mesh->indices = indices;
  mesh->attributes = attributes.empty() ? std::vector<DWORD>(indices.size() / 3, 0) : attributes;
  mesh->SortFacesByAttribute();
  return mesh;
}

inline Vec3 PositionOf(const MeshGeometry& g, uint32_t vertex) {
  Vec3 p;
  std::memcpy(&p, g.vertices + size_t{vertex} * g.stride, sizeof p);
  return p;
}

// A UV sphere of radius 1 at the origin, wound clockwise seen from outside (Direct3D's
// front faces). The seam column is split (u = 0 and u = 1); the lower half has attribute 1.
inline ID3DXMesh* BuildSphere(int rings, int segments) {
  std::vector<BuiltVertex> v;
  std::vector<uint32_t> idx;
  std::vector<DWORD> attr;
  const float pi = 3.14159265f;
  for (int r = 0; r <= rings; ++r)
    for (int s = 0; s <= segments; ++s) {
      // The seam column repeats the first one exactly, and the poles are single points.
      const float theta = pi * r / rings, phi = 2 * pi * (s % segments) / segments;
      const float ring = (r == 0 || r == rings) ? 0.0f : std::sin(theta);
      const float height = r == 0 ? 1.0f : r == rings ? -1.0f : std::cos(theta);
      const Vec3 p(ring * std::cos(phi), height, ring * std::sin(phi));
      v.push_back({p, p, float(s) / segments, float(r) / rings});
    }
  auto at = [&](int r, int s) { return static_cast<uint32_t>(r * (segments + 1) + s); };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const DWORD a = r * 2 < rings ? 0 : 1;
      if (r > 0) {
        idx.insert(idx.end(), {at(r, s), at(r + 1, s), at(r, s + 1)});
        attr.push_back(a);
      }
      if (r < rings - 1) {
        idx.insert(idx.end(), {at(r, s + 1), at(r + 1, s), at(r + 1, s + 1)});
        attr.push_back(a);
      }
    }
  return BuildMesh(v, idx, attr);
}

// A flat square [0,1] x [0,1] at z = 0 in cells x cells squares. splitAt > 0 splits the
// vertices of the column x = splitAt / cells (a UV seam); materialAt > 0 gives the cells
// right of x = materialAt / cells attribute 1.
inline ID3DXMesh* BuildGrid(int cells, int splitAt = 0, int materialAt = 0) {
  std::vector<BuiltVertex> v;
  std::vector<std::vector<uint32_t>> left(cells + 1, std::vector<uint32_t>(cells + 1)), right = left;
  for (int y = 0; y <= cells; ++y)
    for (int x = 0; x <= cells; ++x) {
      const Vec3 p(float(x) / cells, float(y) / cells, 0);
      left[y][x] = right[y][x] = static_cast<uint32_t>(v.size());
      v.push_back({p, {0, 0, -1}, p.x, p.y});
      if (splitAt > 0 && x == splitAt) {
        right[y][x] = static_cast<uint32_t>(v.size());
        v.push_back({p, {0, 0, -1}, p.x + 1, p.y});
      }
    }
  std::vector<uint32_t> idx;
  std::vector<DWORD> attr;
  for (int y = 0; y < cells; ++y)
    for (int x = 0; x < cells; ++x) {
      // Cells right of the split use the right-hand copies of the split column.
      const auto& lo = (splitAt > 0 && x >= splitAt) ? right : left;
      const DWORD a = (materialAt > 0 && x >= materialAt) ? 1 : 0;
      idx.insert(idx.end(), {lo[y][x], lo[y + 1][x], lo[y + 1][x + 1], lo[y][x], lo[y + 1][x + 1], lo[y][x + 1]});
      attr.insert(attr.end(), {a, a});
    }
  return BuildMesh(v, idx, attr);
}

// Faces between random vertices, some at shared or equal points, some at NaN or infinity,
// with repeated faces, faces that repeat a vertex and several materials: what a broken
// file could hand over.
inline ID3DXMesh* BuildSoup(uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> pick(0, 39), material(0, 2), kind(0, 19);
  std::uniform_real_distribution<float> coordinate(-1, 1);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  std::vector<BuiltVertex> v;
  for (int i = 0; i < 40; ++i) {
    Vec3 p(coordinate(random), coordinate(random), coordinate(random));
    const int k = kind(random);
    if (k == 0) p = Vec3(nan, 0, 1);
    if (k == 1) p = Vec3(inf, -inf, 0);
    if (k == 2 && i > 0) p = v[i - 1].position;  // a split vertex
    v.push_back({p, {0, 1, 0}, coordinate(random), coordinate(random)});
  }
  std::vector<uint32_t> idx;
  std::vector<DWORD> attr;
  for (int f = 0; f < 90; ++f) {
    const uint32_t a = pick(random), b = pick(random), c = pick(random);
    idx.insert(idx.end(), {a, b, c});
    attr.push_back(material(random));
    if (f % 17 == 0) {
      idx.insert(idx.end(), {a, b, c});  // the same face again
      attr.push_back(attr.back());
    }
  }
  return BuildMesh(v, idx, attr);
}
