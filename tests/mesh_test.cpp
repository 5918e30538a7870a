#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "d3dx/mesh/atan2_float.h"
#include "d3dx/mesh/fvf_layout.h"
#include "platform/d3dx_mesh.h"

namespace {

struct Vertex {
  // Everything after the position has a default, so {{1, 0, 0}} in a vertex list is a complete
  // vertex: the inner braces fill the position and the rest is zero.
  Vertex(Vec3 p, Vec3 n = {}, D3DCOLOR d = 0, float tu = 0, float tv = 0)
      : position(p), normal(n), diffuse(d), u(tu), v(tv) {}
  Vec3 position;
  Vec3 normal;
  D3DCOLOR diffuse;
  float u, v;
};

// Builds a mesh in any supported format from full vertices; components the format lacks are dropped.
ID3DXMesh* MakeMesh(DWORD fvf, const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices,
                    std::vector<DWORD> attributes = {}) {
  // The caller takes over this reference and must end it with Release().
  auto* mesh = new ID3DXMesh(D3DXMESH_SYSTEMMEM, fvf, nullptr);
  const FvfLayout full = LayoutOf(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  const FvfLayout to = LayoutOf(fvf);
  mesh->vertexData.resize(vertices.size() * to.stride);
  for (size_t i = 0; i < vertices.size(); ++i) {
    // 36 bytes hold the full format: position at 0, normal at 12, colour at 24, texture
    // coordinates at 28 and 32. The fields are copied one by one so that the packing does not
    // depend on how the compiler lays out Vertex.
    BYTE packed[36];
    std::memcpy(packed, &vertices[i].position, 12);
    std::memcpy(packed + 12, &vertices[i].normal, 12);
    std::memcpy(packed + 24, &vertices[i].diffuse, 4);
    std::memcpy(packed + 28, &vertices[i].u, 4);
    std::memcpy(packed + 32, &vertices[i].v, 4);
    // Each vertex lands at its index times the target stride. With position, normal and one
    // texture set the stride is 32, so vertex 2 starts at byte 64.
    ConvertVertex(packed, full, mesh->vertexData.data() + i * to.stride, to);
  }
  mesh->indices = indices;
  // An empty list means attribute 0 for each face, and there is one face per three indices.
  mesh->attributes = attributes.empty() ? std::vector<DWORD>(indices.size() / 3, 0) : std::move(attributes);
  // The vectors were filled directly rather than through a lock, so the mesh is told once all of
  // them are in place.
  mesh->Changed();
  return mesh;
}

// The offset must come from a component the format has: a layout marks an absent one with a
// negative offset, which would read before the vertex. Copying the bytes out avoids treating raw
// storage as a Vec3.
Vec3 ReadAt(const ID3DXMesh* mesh, DWORD vertex, int offset) {
  Vec3 v;
  std::memcpy(&v, mesh->vertexData.data() + vertex * FvfStride(mesh->fvf) + offset, sizeof v);
  return v;
}

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// The positions are (1, 1, 1) and (9, 9, 9), so the centre is (5, 5, 5) and the radius 4 * sqrt(3)
// = 6.928203. Reading with a stride of 12 would take (7, 7, 7) as the second position and give a
// centre of 4.
TEST(BoundingSphere, CentreIsTheAverageAndRadiusTheFarthestVertex) {
  // Normals between the positions: the positions must be read at the format's stride.
  const float data[] = {1, 1, 1, 7, 7, 7, 9, 9, 9, -3, -3, -3};
  D3DXVECTOR3 centre;
  float radius = 0;
  ASSERT_EQ(D3DXComputeBoundingSphere(data, 2, D3DFVF_XYZ | D3DFVF_NORMAL, &centre, &radius), S_OK);
  ExpectNear(centre, {5, 5, 5});
  EXPECT_NEAR(radius, 6.928203f, 1e-5f);
}

// A failing HRESULT is negative, hence the comparison with 0. Each call breaks one argument only:
// no data, no vertices, a format without positions, no place for the centre.
TEST(BoundingSphere, FailsWithoutPositionsOrVertices) {
  const float data[] = {1, 2, 3};
  D3DXVECTOR3 centre;
  float radius = 0;
  EXPECT_LT(D3DXComputeBoundingSphere(nullptr, 1, D3DFVF_XYZ, &centre, &radius), 0);
  EXPECT_LT(D3DXComputeBoundingSphere(data, 0, D3DFVF_XYZ, &centre, &radius), 0);
  EXPECT_LT(D3DXComputeBoundingSphere(data, 1, D3DFVF_NORMAL, &centre, &radius), 0);
  EXPECT_LT(D3DXComputeBoundingSphere(data, 1, D3DFVF_XYZ, nullptr, &radius), 0);
}

// Vertex 0 is shared by a 90-degree corner of a small face and a 45-degree corner of a
// large one: angle weighting gives (2 nA + nB), area weighting would favour nB.
TEST(ComputeNormals, WeighsFaceNormalsByCornerAngle) {
  // Face (0, 1, 2) has normal +z and a right angle at vertex 0; face (0, 3, 4) has normal -x and
  // 45 degrees there. Weights 2 and 1 sum to (-1, 0, 2), of length sqrt(5). Weighting by area, 0.5
  // against 2, would point along (-4, 0, 1) instead.
  ID3DXMesh* mesh =
      MakeMesh(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
               {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 2}}, {{0, 2, 2}}, {{5, 5, 5}}}, {0, 1, 2, 0, 3, 4});
  ASSERT_EQ(D3DXComputeNormals(mesh), S_OK);
  const int at = LayoutOf(mesh->fvf).normal;
  ExpectNear(ReadAt(mesh, 0, at), Vec3(-1, 0, 2) * (1.0f / std::sqrt(5.0f)));
  ExpectNear(ReadAt(mesh, 1, at), {0, 0, 1});
  ExpectNear(ReadAt(mesh, 3, at), {-1, 0, 0});
  // The sum of no normals is zero, and normalising it must leave zero rather than divide by a zero
  // length.
  ExpectNear(ReadAt(mesh, 5, at), {0, 0, 0});  // on no face
  mesh->Release();
}

// The corner angles of the normals round as glibc's atan2f rounds them, on every C
// library: the first six are angles that musl rounds to the neighbouring float, the
// rest glibc's cut-offs and quadrants.
TEST(ComputeNormals, CornerAnglesRoundAsGlibcRoundsThem) {
  struct Case {
    float y, x, angle;
  };
  const Case cases[] = {
      {0x1.afe1ep+0f, 0x1.1f1394p+2f, 0x1.705f3p-2f},
      {0x1.751576p+2f, 0x1.aef03cp+0f, 0x1.4a2834p+0f},
      {0x1.16e582p+3f, 0x1.e649d8p+0f, 0x1.5b2ff2p+0f},
      {0x1.7f0fdep+0f, 0x1.2051fp+2f, 0x1.4861bp-2f},
      {0x1.0bed12p+3f, 0x1.9e352cp+1f, 0x1.33b566p+0f},
      {0x1.7b2f84p+2f, 0x1.2fc97p+1f, 0x1.309632p+0f},
      {-0x1p+0f, 0x1p-140f, -0x1.921fb6p+0f},
      {0x1p+30f, 0x1p+0f, 0x1.921fb6p+0f},
      {0x1p+0f, -0x1p+30f, 0x1.921fb6p+1f},
      {0x1p+0f, 0.0f, 0x1.921fb6p+0f},
      {-0.0f, -0x1p+0f, -0x1.921fb6p+1f},
  };
  for (const Case& c : cases) EXPECT_EQ(Atan2Float(c.y, c.x), c.angle) << c.y << ", " << c.x;
}

TEST(ComputeNormals, ChangesTheRevisionSoTheDeviceUploadsAgain) {
  ID3DXMesh* mesh = MakeMesh(D3DFVF_XYZ | D3DFVF_NORMAL, {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}, {0, 1, 2});
  // Taken as a value before the call, since Geometry() describes the mesh's current state.
  const uint64_t before = mesh->Geometry().revision;
  ASSERT_EQ(D3DXComputeNormals(mesh), S_OK);
  EXPECT_NE(mesh->Geometry().revision, before);
  mesh->Release();
}

// The call does not add a normal to the format. A mesh without one has to be cloned into a format
// that has it first.
TEST(ComputeNormals, FailsOnAFormatWithoutNormals) {
  ID3DXMesh* mesh = MakeMesh(D3DFVF_XYZ | D3DFVF_TEX1, {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}, {0, 1, 2});
  EXPECT_LT(D3DXComputeNormals(mesh), 0);
  EXPECT_LT(D3DXComputeNormals(nullptr), 0);
  mesh->Release();
}

// The corners differ in position, colour and texture coordinates, so a component taken from the
// wrong vertex shows up.
const std::vector<Vertex> kQuad = {
    {{0, 0, 0}, {0, 0, -1}, 0xFF102030u, 0.0f, 0.0f},
    {{1, 0, 0}, {0, 0, -1}, 0xFF405060u, 1.0f, 0.0f},
    {{1, 1, 0}, {0, 1, 0}, 0xFF708090u, 1.0f, 1.0f},
    {{0, 1, 0}, {1, 0, 0}, 0xFFA0B0C0u, 0.0f, 1.0f},
};
const std::vector<uint32_t> kQuadFaces = {0, 1, 2, 0, 2, 3};

struct CloneCase {
  const char* name;
  DWORD from, to;
};

// The parameterised cases run under the name Formats/CloneMesh, which keeps them apart from the
// plain CloneMesh test further down.
class CloneMesh : public testing::TestWithParam<CloneCase> {};

// A component in both formats must be copied unchanged, which is why the comparisons are exact.
// One that only the target has gets a fixed default: zero normal, opaque white, zero texture
// coordinates. The attributes 3, 1 are deliberately out of order, so a clone that sorted its faces
// would fail.
TEST_P(CloneMesh, KeepsSharedComponentsAndFacesAndDefaultsTheRest) {
  const CloneCase& c = GetParam();
  ID3DXMesh* mesh = MakeMesh(c.from, kQuad, kQuadFaces, {3, 1});
  ID3DXMesh* clone = nullptr;
  ASSERT_EQ(mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, c.to, nullptr, &clone), S_OK);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetFVF(), c.to);
  EXPECT_EQ(clone->GetOptions(), D3DXMESH_SYSTEMMEM);
  ASSERT_EQ(clone->GetNumVertices(), kQuad.size());
  EXPECT_EQ(clone->indices, kQuadFaces);
  EXPECT_EQ(clone->attributes, (std::vector<DWORD>{3, 1}));
  const FvfLayout l = LayoutOf(c.to);
  for (DWORD i = 0; i < kQuad.size(); ++i) {
    const BYTE* v = clone->vertexData.data() + i * l.stride;
    EXPECT_EQ(ReadAt(clone, i, l.position), kQuad[i].position);
    if (l.normal >= 0) {
      EXPECT_EQ(ReadAt(clone, i, l.normal), (c.from & D3DFVF_NORMAL) ? kQuad[i].normal : Vec3());
    }
    if (l.diffuse >= 0) {
      D3DCOLOR colour;
      std::memcpy(&colour, v + l.diffuse, 4);
      EXPECT_EQ(colour, (c.from & D3DFVF_DIFFUSE) ? kQuad[i].diffuse : 0xFFFFFFFFu);
    }
    if (l.texcoord >= 0) {
      float uv[2];
      std::memcpy(uv, v + l.texcoord, 8);
      EXPECT_EQ(uv[0], (c.from & D3DFVF_TEX1) ? kQuad[i].u : 0.0f);
      EXPECT_EQ(uv[1], (c.from & D3DFVF_TEX1) ? kQuad[i].v : 0.0f);
    }
  }
  clone->Release();
  mesh->Release();
}

// The formats are sums of flags: 0x002 position, 0x010 normal, 0x040 diffuse, 0x100 one texture
// set. So 0x152 has all four and 0x112 lacks only the colour.
INSTANTIATE_TEST_SUITE_P(
    Formats, CloneMesh,
    testing::Values(CloneCase{"AllToPositionNormalUv", 0x152, 0x112}, CloneCase{"UvOnlyGainsZeroNormals", 0x102, 0x112},
                    CloneCase{"NormalsKeptWithoutUv", 0x012, 0x112}, CloneCase{"GainsWhiteColour", 0x002, 0x042},
                    CloneCase{"DropsEverythingButPosition", 0x152, 0x002}, CloneCase{"SameFormat", 0x112, 0x112}),
    [](const testing::TestParamInfo<CloneCase>& info) { return info.param.name; });

TEST(CloneMesh, RefusesAFormatItCannotHold) {
  ID3DXMesh* mesh = MakeMesh(0x112, kQuad, kQuadFaces);
  // Starts as a non-null junk value, so that finding null afterwards proves the failed call
  // cleared it. It must not be dereferenced or released.
  ID3DXMesh* clone = reinterpret_cast<ID3DXMesh*>(1);
  EXPECT_LT(mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, 0x112 | 0x200, nullptr, &clone), 0);  // two UV sets
  EXPECT_EQ(clone, nullptr);
  EXPECT_LT(mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_NORMAL, nullptr, &clone), 0);  // no position
  mesh->Release();
}

TEST(SortFacesByAttribute, KeepsTheOrderWithinAnAttributeAndBuildsRanges) {
  // Face f has corners (f, f + 1, f + 2) so its original place can be read back.
  std::vector<Vertex> vertices(7, Vertex({}));
  std::vector<uint32_t> faces;
  for (uint32_t f = 0; f < 5; ++f) faces.insert(faces.end(), {f, f + 1, f + 2});
  // Attributes past the face count too, which take another way of sorting.
  ID3DXMesh* large = MakeMesh(D3DFVF_XYZ, vertices, faces, {200, 0, 200, 100, 0});
  large->SortFacesByAttribute();
  EXPECT_EQ(large->attributes, (std::vector<DWORD>{0, 0, 100, 200, 200}));
  EXPECT_EQ(large->indices, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 3, 4, 5, 0, 1, 2, 2, 3, 4}));
  large->Release();

  ID3DXMesh* mesh = MakeMesh(D3DFVF_XYZ, vertices, faces, {2, 0, 2, 1, 0});
  mesh->SortFacesByAttribute();
  EXPECT_EQ(mesh->attributes, (std::vector<DWORD>{0, 0, 1, 2, 2}));
  EXPECT_EQ(mesh->indices, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 3, 4, 5, 0, 1, 2, 2, 3, 4}));
  const MeshGeometry& g = mesh->Geometry();
  ASSERT_EQ(g.rangeCount, 3u);
  const DWORD expected[3][5] = {{0, 0, 2, 1, 6}, {1, 2, 1, 3, 3}, {2, 3, 2, 0, 5}};
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(g.ranges[r].AttribId, expected[r][0]);
    EXPECT_EQ(g.ranges[r].FaceStart, expected[r][1]);
    EXPECT_EQ(g.ranges[r].FaceCount, expected[r][2]);
    EXPECT_EQ(g.ranges[r].VertexStart, expected[r][3]);
    EXPECT_EQ(g.ranges[r].VertexCount, expected[r][4]);
  }
  EXPECT_EQ(g.faceCount, 5u);
  EXPECT_EQ(g.indices, mesh->indices.data());
  mesh->Release();
}

TEST(VertexBuffer, LocksTheMeshDataAndKeepsTheMeshAlive) {
  ID3DXMesh* mesh = MakeMesh(D3DFVF_XYZ, kQuad, kQuadFaces);
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(mesh->GetVertexBuffer(&vb), S_OK);
  // Copied first, because after the Release() below the test may no longer reach the data through
  // the mesh pointer.
  const std::vector<BYTE> expected = mesh->vertexData;
  mesh->Release();  // the buffer still holds it
  BYTE* data = nullptr;
  // Offset 0 and size 0 lock the whole buffer, here 4 vertices of 12 bytes.
  ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_NOSYSLOCK), S_OK);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::memcmp(data, expected.data(), expected.size()), 0);
  EXPECT_EQ(vb->Unlock(), S_OK);
  // Locks and unlocks must balance, so a second Unlock() fails. The next lock fails because its
  // offset lies beyond the 48 bytes.
  EXPECT_LT(vb->Unlock(), 0);
  EXPECT_LT(vb->Lock(10000, 0, &data, 0), 0);
  vb->Release();
}

TEST(VertexBuffer, LockingChangesTheRevision) {
  ID3DXMesh* mesh = MakeMesh(D3DFVF_XYZ, kQuad, kQuadFaces);
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(mesh->GetVertexBuffer(&vb), S_OK);
  const uint64_t before = mesh->Geometry().revision;
  BYTE* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), S_OK);
  // The lock hands out the mesh's own storage, so writes reach the mesh without a copy back. The
  // changed revision is how others learn of them.
  EXPECT_EQ(data, mesh->vertexData.data());
  vb->Unlock();
  EXPECT_NE(mesh->Geometry().revision, before);
  vb->Release();
  mesh->Release();
}

TEST(GenerateAdjacency, JoinsFacesAcrossSplitVerticesAtOnePosition) {
  // Faces 0 and 1 share the edge (1,0,0)-(0,1,0) through separate vertices (a UV seam);
  // face 2 touches the others at a single corner only.
  ID3DXMesh* mesh = MakeMesh(D3DFVF_XYZ | D3DFVF_TEX1,
                             {{{0, 0, 0}},
                              {{1, 0, 0}},
                              {{0, 1, 0}},
                              {{1, 0, 0}, {}, 0, 0.5f},
                              {{0, 1, 0}, {}, 0, 0.5f},
                              {{1, 1, 0}},
                              {{-1, 0, 0}},
                              {{0, -1, 0}}},
                             {0, 1, 2, 3, 5, 4, 0, 6, 7});
  ID3DXBuffer* adjacency = nullptr;
  ASSERT_EQ(GenerateAdjacency(mesh, &adjacency), S_OK);
  ASSERT_EQ(adjacency->GetBufferSize(), 9 * sizeof(DWORD));
  const DWORD* a = static_cast<const DWORD*>(adjacency->GetBufferPointer());
  const DWORD none = 0xFFFFFFFFu;
  // Entry e of a face is the neighbour across the edge from corner e to corner e + 1, wrapping at
  // the end. Face 0 meets face 1 on its second edge, 1-2; face 1 is (3, 5, 4) and meets face 0 on
  // its third, 4-3.
  EXPECT_EQ(std::vector<DWORD>(a, a + 9), (std::vector<DWORD>{none, 1, none, none, none, 0, none, none, none}));
  adjacency->Release();
  mesh->Release();
}

struct AdjacencyCase {
  const char* name;
  std::vector<Vec3> positions;
  std::vector<uint32_t> indices;
  std::vector<DWORD> expected;  // three per face
};

// A fan of `n` triangles around the origin, closed: the centre has n edges, more
// than a vertex usually has, and each spoke is shared by the triangles beside it.
AdjacencyCase Fan(uint32_t n) {
  AdjacencyCase c{"closed fan of 40", {{0, 0, 0}}, {}, {}};
  for (uint32_t k = 0; k < n; ++k) {
    const float angle = 6.2831853f * static_cast<float>(k) / static_cast<float>(n);
    c.positions.push_back({std::cos(angle), std::sin(angle), 0});
  }
  for (uint32_t k = 0; k < n; ++k) {
    // The remainder closes the fan: with n = 40 the last triangle, k = 39, is (0, 40, 1).
    c.indices.insert(c.indices.end(), {0, 1 + k, 1 + (k + 1) % n});
    // The edges are spoke, rim, spoke, so the rim has no neighbour. Adding n before subtracting 1
    // keeps the unsigned value from wrapping: triangle 0 gets 39, where (0 - 1) % 40 would give
    // 15.
    c.expected.insert(c.expected.end(), {(k + n - 1) % n, 0xFFFFFFFFu, (k + 1) % n});
  }
  return c;
}

TEST(GenerateAdjacency, PairsTheFacesAroundEachEdge) {
  const DWORD none = 0xFFFFFFFFu;
  const AdjacencyCase cases[] = {
      {"faces without an edge",
       {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
       {0, 1, 0, 2, 2, 2},
       {none, none, none, none, none, none}},
      // Three faces on the edge 0-1: the one wound the other way pairs with the first.
      {"three faces on one edge",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
       {0, 1, 2, 0, 1, 3, 1, 0, 4},
       {2, none, none, none, none, none, 0, none, none}},
      // Two faces that run along their edge the same way see a border there.
      {"same winding",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}},
       {0, 1, 2, 0, 1, 3},
       {none, none, none, none, none, none}},
      Fan(40),
  };
  for (const AdjacencyCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vertex> vertices;
    for (const Vec3& p : c.positions) vertices.push_back({p});
    ID3DXMesh* mesh = MakeMesh(D3DFVF_XYZ, vertices, c.indices);
    ID3DXBuffer* adjacency = nullptr;
    ASSERT_EQ(GenerateAdjacency(mesh, &adjacency), S_OK);
    const DWORD* a = static_cast<const DWORD*>(adjacency->GetBufferPointer());
    EXPECT_EQ(std::vector<DWORD>(a, a + c.indices.size()), c.expected);
    adjacency->Release();
    mesh->Release();
  }
}

// Adjacency worked out the plain way, with ordered maps: vertices join the lowest
// vertex at their position (-0 as +0), the faces around an edge pair in face order,
// only across opposite windings.
std::vector<DWORD> PlainAdjacency(const std::vector<Vec3>& positions, const std::vector<uint32_t>& indices) {
  std::map<std::array<uint32_t, 3>, uint32_t> lowest;
  std::vector<uint32_t> rep;
  for (uint32_t v = 0; v < positions.size(); ++v) {
    const float c[3] = {positions[v].x + 0.0f, positions[v].y + 0.0f, positions[v].z + 0.0f};
    std::array<uint32_t, 3> bits;
    std::memcpy(bits.data(), c, sizeof c);
    rep.push_back(lowest.emplace(bits, v).first->second);
  }
  auto from = [&](size_t slot) { return rep[indices[slot]]; };
  auto to = [&](size_t slot) { return rep[indices[slot % 3 == 2 ? slot - 2 : slot + 1]]; };
  std::map<std::pair<uint32_t, uint32_t>, std::vector<size_t>> around;
  for (size_t slot = 0; slot < indices.size(); ++slot)
    if (from(slot) != to(slot)) around[std::minmax(from(slot), to(slot))].push_back(slot);
  std::vector<DWORD> out(indices.size(), 0xFFFFFFFFu);
  for (const auto& [edge, slots] : around)
    for (size_t i = 0; i < slots.size(); ++i)
      for (size_t j = i + 1; j < slots.size() && out[slots[i]] == 0xFFFFFFFFu; ++j) {
        const size_t a = slots[i], b = slots[j];
        const bool opposite = (from(a) > to(a)) != (from(b) > to(b));
        if (!opposite || out[b] != 0xFFFFFFFFu || a / 3 == b / 3) continue;
        out[a] = static_cast<DWORD>(b / 3);
        out[b] = static_cast<DWORD>(a / 3);
      }
  return out;
}

TEST(GenerateAdjacency, BigMeshMatchesThePlainWay) {
  // A 96 x 96 grid of quads in tiles of 8 x 8 with vertices of their own, so every
  // tile border is a seam joined by position; x = 0 runs along a tile border, as +0
  // on one side and -0 on the other. Vertices and faces are shuffled, a few faces are
  // flipped, and a few fins (three faces on an edge, both windings) and degenerate
  // faces are mixed in: enough faces for the work to be shared between threads.
  constexpr uint32_t kTiles = 12, kTile = 8, kSide = kTiles * kTile;
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  std::vector<Vec3> positions;
  std::vector<uint32_t> indices;
  for (uint32_t ty = 0; ty < kTiles; ++ty)
    for (uint32_t tx = 0; tx < kTiles; ++tx) {
      const uint32_t base = static_cast<uint32_t>(positions.size());
      for (uint32_t y = 0; y <= kTile; ++y)
        for (uint32_t x = 0; x <= kTile; ++x) {
          const float px = static_cast<float>(tx * kTile + x) - kSide / 2.0f;
          positions.push_back({px == 0 && tx >= kTiles / 2 ? -0.0f : px, static_cast<float>(ty * kTile + y), 0});
        }
      for (uint32_t y = 0; y < kTile; ++y)
        for (uint32_t x = 0; x < kTile; ++x) {
          const uint32_t a = base + y * (kTile + 1) + x, b = a + 1, c = a + kTile + 1, d = c + 1;
          indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    }
  const size_t gridFaces = indices.size() / 3;
  // Faces turned inside out: each sees a border on every edge, and so do the faces beside it.
  for (int flip = 0; flip < 20; ++flip) {
    const size_t face = next() % gridFaces;
    std::swap(indices[face * 3 + 1], indices[face * 3 + 2]);
  }
  for (int fin = 0; fin < 40; ++fin) {
    const size_t face = next() % gridFaces;
    const uint32_t a = indices[face * 3], b = indices[face * 3 + 1];
    positions.push_back({positions[a].x, positions[a].y, 1.0f + static_cast<float>(fin)});
    const uint32_t apex = static_cast<uint32_t>(positions.size() - 1);
    if (fin % 2 == 0) {
      indices.insert(indices.end(), {a, b, apex});
    } else {
      indices.insert(indices.end(), {b, a, apex});
    }
  }
  for (int degenerate = 0; degenerate < 40; ++degenerate) {
    const size_t face = next() % gridFaces;
    const uint32_t a = indices[face * 3], b = indices[face * 3 + 1];
    const uint32_t kinds[3][3] = {{a, a, b}, {a, b, a}, {b, b, b}};
    indices.insert(indices.end(), kinds[degenerate % 3], kinds[degenerate % 3] + 3);
  }
  // Shuffled vertex numbers, so that the lowest vertex at a position lies anywhere.
  std::vector<uint32_t> renumber(positions.size());
  for (uint32_t v = 0; v < renumber.size(); ++v) renumber[v] = v;
  for (size_t i = renumber.size() - 1; i > 0; --i) std::swap(renumber[i], renumber[next() % (i + 1)]);
  std::vector<Vec3> shuffled(positions.size());
  for (uint32_t v = 0; v < positions.size(); ++v) shuffled[renumber[v]] = positions[v];
  for (uint32_t& index : indices) index = renumber[index];
  const size_t faces = indices.size() / 3;
  for (size_t f = faces - 1; f > 0; --f) {
    const size_t g = next() % (f + 1);
    for (int k = 0; k < 3; ++k) std::swap(indices[f * 3 + k], indices[g * 3 + k]);
  }
  ASSERT_GE(faces, 16384u);

  std::vector<Vertex> vertices;
  for (const Vec3& p : shuffled) vertices.push_back({p});
  ID3DXMesh* mesh = MakeMesh(D3DFVF_XYZ, vertices, indices);
  ID3DXBuffer* adjacency = nullptr;
  ASSERT_EQ(GenerateAdjacency(mesh, &adjacency), S_OK);
  ASSERT_EQ(adjacency->GetBufferSize(), indices.size() * sizeof(DWORD));
  const DWORD* a = static_cast<const DWORD*>(adjacency->GetBufferPointer());
  const std::vector<DWORD> expected = PlainAdjacency(shuffled, indices);
  EXPECT_EQ(std::vector<DWORD>(a, a + indices.size()), expected);
  // The seams and the -0 border joined: only the grid's outer border stays open.
  EXPECT_LE(std::count(expected.begin(), expected.end(), 0xFFFFFFFFu), 4 * kSide + 20 * 6 + 40 * 3 + 40 * 3);
  adjacency->Release();
  mesh->Release();
}

}  // namespace
