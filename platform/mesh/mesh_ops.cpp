/*
 * Computes bounding spheres, vertex normals and face adjacency on the CPU. The vertex format
 * decides the layout, and LayoutOf turns it into a stride and field offsets through which raw
 * vertex bytes are read and written. The mesh passes check the vertex indices before using them to
 * reach a vertex. Failures come back as result codes, and no state is kept between calls.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "platform/d3dx_mesh.h"
#include "platform/mesh/fvf_layout.h"

namespace {

// Copied bytewise, since a vertex field in a byte buffer need not be aligned for a Vec3.
Vec3 ReadVec3(const BYTE* at) {
  Vec3 v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

void WriteVec3(BYTE* at, const Vec3& v) { std::memcpy(at, &v, sizeof v); }

float Length(const Vec3& v) { return D3DXVec3Length(&v); }

// Angle at corner a of the triangle (a, b, c), robust near 0 and pi.
float CornerAngle(const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 u = b - a, w = c - a;
  const Vec3 cr = Cross(u, w);
  // The cross product's length carries the sine and the dot product the cosine, both scaled by the
  // same edge lengths, so neither edge needs normalising. Perpendicular unit edges give atan2(1,
  // 0), a quarter turn.
  return std::atan2(Length(cr), D3DXVec3Dot(&u, &w));
}

// A key equal for equal positions (+0 and -0 alike), ordered for sorting.
struct PositionKey {
  uint32_t bits[3];
  // The order is that of the raw bits, not of the numbers: -1.0f (0xBF800000) sorts after 1.0f
  // (0x3F800000). That is enough to bring equal positions together.
  auto operator<=>(const PositionKey&) const = default;
};

PositionKey KeyOf(const Vec3& p) {
  PositionKey k;
  const float c[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};  // folds -0 into +0
  std::memcpy(k.bits, c, sizeof k.bits);
  return k;
}

}  // namespace

// The centre is the mean of the vertices, so the sphere encloses them but need not be the
// smallest. For x values 0, 0 and 3 the centre is 1 and the radius 2, though 1.5 around the
// midpoint would do.
HRESULT D3DXComputeBoundingSphere(const void* vertices, DWORD vertexCount, DWORD fvf, D3DXVECTOR3* center,
                                  float* radius) {
  if (vertices == nullptr || center == nullptr || radius == nullptr || vertexCount == 0) return D3DERR_INVALIDCALL;
  const FvfLayout layout = LayoutOf(fvf);
  if (layout.position < 0 || (fvf & ~kKnownFvfBits) != 0) return D3DERR_INVALIDCALL;
  const BYTE* base = static_cast<const BYTE*>(vertices) + layout.position;
  // Summed in double so that a large vertex count does not wear away the small contributions.
  double sum[3] = {0, 0, 0};
  for (DWORD i = 0; i < vertexCount; ++i) {
    const Vec3 p = ReadVec3(base + size_t{i} * layout.stride);
    sum[0] += p.x;
    sum[1] += p.y;
    sum[2] += p.z;
  }
  const Vec3 c(static_cast<float>(sum[0] / vertexCount), static_cast<float>(sum[1] / vertexCount),
               static_cast<float>(sum[2] / vertexCount));
  float largest = 0.0f;
  for (DWORD i = 0; i < vertexCount; ++i)
    largest = std::max(largest, Length(ReadVec3(base + size_t{i} * layout.stride) - c));
  *center = c;
  *radius = largest;
  return S_OK;
}

HRESULT D3DXComputeNormals(ID3DXBaseMesh* mesh) {
  if (mesh == nullptr) return D3DERR_INVALIDCALL;
  const MeshGeometry& g = mesh->Geometry();
  const FvfLayout layout = LayoutOf(g.fvf);
  if (layout.position < 0 || layout.normal < 0) return D3DERR_INVALIDCALL;
  const DWORD count = g.vertexCount;
  // Every index is checked before anything is written, so a bad mesh keeps its old normals.
  for (DWORD f = 0; f < g.faceCount; ++f)
    for (int k = 0; k < 3; ++k)
      if (g.indices[size_t{f} * 3 + k] >= count) return D3DXERR_INVALIDDATA;

  std::vector<Vec3> sums(count);
  for (DWORD f = 0; f < g.faceCount; ++f) {
    const uint32_t* corner = g.indices + size_t{f} * 3;
    Vec3 p[3];
    for (int k = 0; k < 3; ++k) p[k] = ReadVec3(g.vertices + size_t{corner[k]} * layout.stride + layout.position);
    Vec3 n = Cross(p[1] - p[0], p[2] - p[0]);
    const float len = Length(n);
    if (!(len > 0.0f)) continue;  // a degenerate face has no direction to give
    // Unit length first, so that a face's area does not weigh in the sum.
    n /= len;
    // Weighting by the corner angle makes the result independent of how a flat area is
    // triangulated: two 45 degree corners add as much as one of 90.
    for (int k = 0; k < 3; ++k) sums[corner[k]] += n * CornerAngle(p[k], p[(k + 1) % 3], p[(k + 2) % 3]);
  }
  // Locking after reading: Geometry() stays valid only until the mesh changes.
  BYTE* out = mesh->LockVertices() + layout.normal;
  for (DWORD i = 0; i < count; ++i) {
    Vec3 n = sums[i];
    const float len = Length(n);
    // Opposing faces can cancel to a zero sum, which is written as it is instead of being divided
    // by zero.
    if (len > 0.0f) n /= len;
    WriteVec3(out + size_t{i} * layout.stride, n);
  }
  return S_OK;
}

// Fills one DWORD per face edge with the neighbouring face's number. Edge k runs from corner k to
// the next, so edge 1 of face 2 is slot 7, and 7 / 3 gives the face back.
HRESULT GenerateAdjacency(ID3DXMesh* mesh, ID3DXBuffer** adjacency) {
  if (mesh == nullptr || adjacency == nullptr) return D3DERR_INVALIDCALL;
  *adjacency = nullptr;
  const FvfLayout layout = LayoutOf(mesh->fvf);
  if (layout.position < 0) return D3DERR_INVALIDCALL;
  const DWORD vertexCount = mesh->GetNumVertices();
  const DWORD faces = mesh->GetNumFaces();
  for (uint32_t index : mesh->indices)
    if (index >= vertexCount) return D3DXERR_INVALIDDATA;

  // Vertices at one position share a representative, so seams split for normals or UVs still connect.
  std::vector<PositionKey> keys(vertexCount);
  for (DWORD i = 0; i < vertexCount; ++i)
    keys[i] = KeyOf(ReadVec3(mesh->vertexData.data() + size_t{i} * layout.stride + layout.position));
  std::vector<uint32_t> byPosition(vertexCount);
  std::iota(byPosition.begin(), byPosition.end(), 0u);
  // Ties go to the lower index, so each group of equal positions starts with its lowest-numbered
  // vertex.
  std::sort(byPosition.begin(), byPosition.end(),
            [&](uint32_t a, uint32_t b) { return keys[a] != keys[b] ? keys[a] < keys[b] : a < b; });
  std::vector<uint32_t> rep(vertexCount);
  // Must run in sorted order, because each vertex copies the representative of the one before it.
  // If 4, 7 and 9 coincide, 7 takes 4 from itself and 9 takes 4 through 7.
  for (DWORD i = 0; i < vertexCount; ++i)
    rep[byPosition[i]] =
        (i > 0 && keys[byPosition[i]] == keys[byPosition[i - 1]]) ? rep[byPosition[i - 1]] : byPosition[i];

  // Half-edges sorted by their undirected edge; each run is the set of faces around one edge.
  struct HalfEdge {
    uint32_t low, high;
    uint32_t slot;  // face * 3 + edge
    // Set when the face runs from the higher representative to the lower; two consistently wound
    // neighbours cross their shared edge in opposite directions.
    bool reversed;
  };
  std::vector<HalfEdge> edges;
  edges.reserve(size_t{faces} * 3);
  for (DWORD f = 0; f < faces; ++f)
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t a = rep[mesh->indices[size_t{f} * 3 + k]];
      const uint32_t b = rep[mesh->indices[size_t{f} * 3 + (k + 1) % 3]];
      // An edge whose ends share a position has no extent; it is left out and its slot keeps the
      // no-neighbour value.
      if (a != b) edges.push_back({std::min(a, b), std::max(a, b), f * 3 + k, a > b});
    }
  std::sort(edges.begin(), edges.end(), [](const HalfEdge& x, const HalfEdge& y) {
    if (x.low != y.low) return x.low < y.low;
    if (x.high != y.high) return x.high < y.high;
    return x.slot < y.slot;
  });

  auto* buffer = new ID3DXBuffer(size_t{faces} * 3 * sizeof(DWORD));
  DWORD* out = static_cast<DWORD*>(buffer->GetBufferPointer());
  std::fill_n(out, size_t{faces} * 3, 0xFFFFFFFFu);
  for (size_t begin = 0; begin < edges.size();) {
    size_t end = begin + 1;
    while (end < edges.size() && edges[end].low == edges[begin].low && edges[end].high == edges[begin].high) ++end;
    // Pair faces of opposite winding first (a consistent surface), then whatever is left.
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = begin; i < end; ++i) {
        if (out[edges[i].slot] != 0xFFFFFFFFu) continue;
        for (size_t j = i + 1; j < end; ++j) {
          // With faces 0 and 1 running forward and face 2 reversed, the first pass joins 0 with 2,
          // and the second finds no partner for 1, which stays open.
          const bool fits = pass == 1 || edges[i].reversed != edges[j].reversed;
          if (!fits || out[edges[j].slot] != 0xFFFFFFFFu || edges[i].slot / 3 == edges[j].slot / 3) continue;
          out[edges[i].slot] = edges[j].slot / 3;
          out[edges[j].slot] = edges[i].slot / 3;
          break;
        }
      }
    begin = end;
  }
  *adjacency = buffer;
  return S_OK;
}
