/*
 * Computes a bounding sphere from raw vertices and smooth normals for a mesh, finding positions
 * and normals in the vertex bytes by the offsets that LayoutOf() gives. Both functions check their
 * input before writing any result. The normals are summed in a separate array and stored only
 * after all faces have been read.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "d3dx/mesh/atan2_float.h"
#include "d3dx/mesh/fvf_layout.h"
#include "platform/d3dx_mesh.h"

namespace {

Vec3 ReadVec3(const BYTE* at) {
  Vec3 v;
  // Copied bytewise because a position inside a packed vertex need not be aligned for a Vec3.
  std::memcpy(&v, at, sizeof v);
  return v;
}

void WriteVec3(BYTE* at, const Vec3& v) { std::memcpy(at, &v, sizeof v); }

float Length(const Vec3& v) { return D3DXVec3Length(&v); }

// Angle at corner a of the triangle (a, b, c), robust near 0 and pi.
float CornerAngle(const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 u = b - a, w = c - a;
  // The cross product's length carries the sine and the dot product the cosine, both scaled by the
  // same edge lengths, so neither edge needs normalizing.
  const Vec3 cr = Cross(u, w);
  return Atan2Float(Length(cr), D3DXVec3Dot(&u, &w));
}

}  // namespace

// Centres the sphere on the mean position, so it encloses the points but need not be the smallest:
// x values 0, 0 and 3 give centre 1 and radius 2, where 1.5 would do.
HRESULT D3DXComputeBoundingSphere(const void* vertices, DWORD vertexCount, DWORD fvf, D3DXVECTOR3* center,
                                  float* radius) {
  if (vertices == nullptr || center == nullptr || radius == nullptr || vertexCount == 0) return D3DERR_INVALIDCALL;
  const FvfLayout layout = LayoutOf(fvf);
  if (layout.position < 0 || (fvf & ~kKnownFvfBits) != 0) return D3DERR_INVALIDCALL;
  const BYTE* base = static_cast<const BYTE*>(vertices) + layout.position;
  // Summed in double so that small coordinates are not lost against a large running total.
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
  // All indices are checked first, since they address both the vertices and sums; a bad one leaves
  // the mesh unchanged.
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
    // Written as a negation so that a NaN length is skipped too.
    if (!(len > 0.0f)) continue;  // a degenerate face has no direction to give
    n /= len;
    // Weighting by corner angle keeps the result independent of triangulation: two 45 degree
    // corners of a split square add as much as one of 90.
    for (int k = 0; k < 3; ++k) sums[corner[k]] += n * CornerAngle(p[k], p[(k + 1) % 3], p[(k + 2) % 3]);
  }
  // Locking after reading: Geometry() stays valid only until the mesh changes.
  BYTE* out = mesh->LockVertices() + layout.normal;
  for (DWORD i = 0; i < count; ++i) {
    Vec3 n = sums[i];
    const float len = Length(n);
    // Normals that cancel out leave a zero length and are stored undivided.
    if (len > 0.0f) n /= len;
    WriteVec3(out + size_t{i} * layout.stride, n);
  }
  return S_OK;
}
