/*
 * Checks ray tests against meshes, first with fixed rays whose distances can be worked out by
 * hand, then with random rays. The fixed rays go through D3DXIntersect, and many are also compared
 * with IntersectReference, the plain loop over the geometry. The random ones compare
 * IntersectAccelerated with that loop and demand exactly equal results. Between them stand tests
 * for vertex edits, changes of detail and memory allocations, where a tree kept from an earlier
 * call could give stale answers. Distances are multiples of the direction vector, not lengths, and
 * a test releases the meshes it makes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "d3dx/mesh/ray_mesh.h"
#include "platform/d3dx_mesh.h"
#include "support/allocation_counter.h"
#include "support/mesh_builder.h"
#include "support/test_support.h"

namespace {

// The square [0,1] x [0,1] at height z, two faces facing -z: (0,1,2) and (0,2,3).
void AddQuad(std::vector<BuiltVertex>* v, std::vector<uint32_t>* idx, float z) {
  // Taken before the vertices are added, so the indices point at this square's own corners: a
  // second square starts at 4 and gets faces (4,5,6) and (4,6,7).
  const uint32_t base = static_cast<uint32_t>(v->size());
  for (const Vec3& p : {Vec3(0, 0, z), Vec3(0, 1, z), Vec3(1, 1, z), Vec3(1, 0, z)}) v->push_back({p, {0, 0, -1}});
  idx->insert(idx->end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// One square per height, in the order given, so faces 0 and 1 lie at the first height and 2 and 3
// at the second. The caller releases the mesh.
ID3DXMesh* Quads(std::initializer_list<float> heights) {
  std::vector<BuiltVertex> v;
  std::vector<uint32_t> idx;
  for (float z : heights) AddQuad(&v, &idx, z);
  return BuildMesh(v, idx);
}

// The unit cube [0,1]^3.
ID3DXMesh* Box() {
  std::vector<BuiltVertex> v;
  // The bits of i are the coordinates: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5 (binary 101)
  // is therefore (1, 0, 1).
  for (int i = 0; i < 8; ++i) v.push_back({Vec3(float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1)), {}});
  // Two triangles for each side, in the order z = 0, z = 1, y = 0, y = 1, x = 0, x = 1.
  const std::vector<uint32_t> idx = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                     2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
  return BuildMesh(v, idx);
}

// The mesh is held as a function, so it is built when its case runs and not while the table is
// initialised. For a miss, dist is not compared.
struct RayCase {
  const char* name;
  ID3DXMesh* (*mesh)();
  Vec3 origin, dir;
  bool hit;
  float dist;
};

// Both sides of a face count, and so do its corners and a start on the face itself (distance 0),
// but a ray lying in the plane misses. From z = -2 with direction (0,0,4) the square at z = 0 is 2
// / 4 = 0.5 away. The slanted ray reaches x = 0 at 0.5, at the point (0, 0.625, 0.5625).
const RayCase kRays[] = {
    {"FrontFace", [] { return Quads({0}); }, {0.25f, 0.75f, -1}, {0, 0, 1}, true, 1.0f},
    {"BackFace", [] { return Quads({0}); }, {0.25f, 0.75f, 1}, {0, 0, -1}, true, 1.0f},
    {"FromInsideABox", Box, {0.5f, 0.5f, 0.5f}, {1, 0, 0}, true, 0.5f},
    {"StartingOnTheFace", [] { return Quads({0}); }, {0.25f, 0.75f, 0}, {0, 0, 1}, true, 0.0f},
    {"AlongTheFacePlane", [] { return Quads({0}); }, {-1, 0.5f, 0}, {1, 0, 0}, false, 0},
    {"ParallelAbove", [] { return Quads({0}); }, {-1, 0.5f, 0.5f}, {1, 0, 0}, false, 0},
    {"LongDirectionCountsInItsLength", [] { return Quads({0}); }, {0.25f, 0.75f, -2}, {0, 0, 4}, true, 0.5f},
    {"ShortDirectionCountsInItsLength", [] { return Quads({0}); }, {0.25f, 0.75f, -1}, {0, 0, 0.25f}, true, 4.0f},
    {"NearestOfTwoFromBelow",
     [] {
       // From z = -1 the squares lie at distances 1 and 3; the nearer one is the first in face
       // order.
       return Quads({0, 2});
     },
     {0.25f, 0.75f, -1},
     {0, 0, 1},
     true,
     1.0f},
    {"NearestOfTwoFromAbove",
     [] {
       // From z = 3 downwards the nearer square is the one at z = 2, last in face order, so taking
       // the first face found would give 3 instead of 1.
       return Quads({0, 2});
     },
     {0.25f, 0.75f, 3},
     {0, 0, -1},
     true,
     1.0f},
    {"OnlyAheadCounts",
     [] {
       // The start lies between the squares. The one at z = 0 would be at distance -1 and must not
       // win over the one at +1.
       return Quads({0, 2});
     },
     {0.25f, 0.75f, 1},
     {0, 0, 1},
     true,
     1.0f},
    {"BesideTheFaces", [] { return Quads({0}); }, {2, 2, -1}, {0, 0, 1}, false, 0},
    {"PointingAway", [] { return Quads({0}); }, {0.25f, 0.75f, -1}, {0, 0, -1}, false, 0},
    {"ThroughACorner", [] { return Quads({0}); }, {1, 1, -1}, {0, 0, 1}, true, 1.0f},
    {"SlantedThroughTheBox", Box, {-1, 0.5f, 0.5f}, {2, 0.25f, 0.125f}, true, 0.5f},
};

class Intersect : public testing::TestWithParam<RayCase> {};

TEST_P(Intersect, ReportsTheNearestHitInMultiplesOfTheDirection) {
  const RayCase& c = GetParam();
  ID3DXMesh* mesh = c.mesh();
  // Neither 7 nor -5 is a valid answer here, so an output left unwritten is noticed. The
  // comparison below also requires exactly TRUE or FALSE, not just a nonzero value.
  BOOL hit = 7;
  float dist = -5;
  ASSERT_EQ(D3DXIntersect(mesh, &c.origin, &c.dir, &hit, nullptr, nullptr, nullptr, &dist), S_OK);
  EXPECT_EQ(hit, c.hit ? TRUE : FALSE);
  const RayHit reference = IntersectReference(mesh->Geometry(), c.origin, c.dir);
  EXPECT_EQ(reference.hit, c.hit);
  if (c.hit) {
    EXPECT_FLOAT_EQ(dist, c.dist);
    EXPECT_FLOAT_EQ(reference.t, c.dist);
  }
  mesh->Release();
}

// The case name becomes part of the test name, so gtest needs it to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rays, Intersect, testing::ValuesIn(kRays),
                         [](const testing::TestParamInfo<RayCase>& info) { return info.param.name; });

TEST(IntersectDetails, GivesTheFaceAndItsBarycentricCoordinates) {
  ID3DXMesh* mesh = Quads({0});
  const Vec3 origin(0.25f, 0.75f, -1), dir(0, 0, 1);
  BOOL hit = FALSE;
  DWORD face = 99;
  float u = -1, v = -1, dist = -1;
  ASSERT_EQ(D3DXIntersect(mesh, &origin, &dir, &hit, &face, &u, &v, &dist), S_OK);
  ASSERT_TRUE(hit);
  EXPECT_EQ(face, 0u);  // (0,0) (0,1) (1,1): the point is v0 + u (v1 - v0) + v (v2 - v0)
  // With corners (0,0), (0,1), (1,1) the point is x = v and y = u + v, so (0.25, 0.75) gives v =
  // 0.25 and u = 0.5.
  EXPECT_FLOAT_EQ(u, 0.5f);
  EXPECT_FLOAT_EQ(v, 0.25f);
  // Here x is greater than y, which puts the point on the other side of the diagonal, in the
  // second triangle.
  const Vec3 other(0.75f, 0.25f, -1);
  ASSERT_EQ(D3DXIntersect(mesh, &other, &dir, &hit, &face, &u, &v, &dist), S_OK);
  EXPECT_EQ(face, 1u);
  mesh->Release();
}

TEST(IntersectDetails, FailsWithoutAMesh) {
  const Vec3 origin(0, 0, 0), dir(0, 0, 1);
  BOOL hit = TRUE;
  float dist = 0;
  EXPECT_LT(D3DXIntersect(nullptr, &origin, &dir, &hit, nullptr, nullptr, nullptr, &dist), 0);
}

TEST(IntersectDetails, SeesVertexEditsAndEachMeshOwnFaces) {
  ID3DXMesh* low = Quads({0});
  ID3DXMesh* high = Quads({3});
  const Vec3 origin(0.25f, 0.75f, -1), dir(0, 0, 1);
  BOOL hit = FALSE;
  float dist = 0;
  // The second round repeats each mesh after the other was tested, so anything remembered from the
  // wrong mesh would show as a 1 in place of a 4 or the reverse.
  for (int round = 0; round < 2; ++round) {  // alternate between the meshes
    D3DXIntersect(low, &origin, &dir, &hit, nullptr, nullptr, nullptr, &dist);
    EXPECT_FLOAT_EQ(dist, 1.0f);
    D3DXIntersect(high, &origin, &dir, &hit, nullptr, nullptr, nullptr, &dist);
    EXPECT_FLOAT_EQ(dist, 4.0f);
  }
  // Lift the low square to z = 5 through a vertex buffer lock.
  IDirect3DVertexBuffer8* vb = nullptr;
  BYTE* data = nullptr;
  ASSERT_EQ(low->GetVertexBuffer(&vb), S_OK);
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), S_OK);
  for (int i = 0; i < 4; ++i) {
    const float z = 5;
    // Vertices are 32 bytes apart and z follows x and y, hence offset 8. All four corners move, so
    // the square stays flat.
    std::memcpy(data + i * 32 + 8, &z, 4);
  }
  vb->Unlock();
  vb->Release();
  // From z = -1 to z = 5 is 6; an answer of 1 would come from the positions before the edit.
  D3DXIntersect(low, &origin, &dir, &hit, nullptr, nullptr, nullptr, &dist);
  EXPECT_FLOAT_EQ(dist, 6.0f);
  low->Release();
  high->Release();
}

TEST(IntersectDetails, ProgressiveMeshIsTestedAtItsCurrentDetail) {
  ID3DXMesh* sphere = BuildSphere(16, 24);
  ID3DXPMesh* pmesh = nullptr;
  ASSERT_EQ(D3DXGeneratePMesh(sphere, nullptr, nullptr, nullptr, 1, D3DXMESHSIMP_VERTEX, &pmesh), S_OK);
  const Vec3 origin(0.3f, 0.2f, -3), dir(0, 0, 1);
  BOOL hit = FALSE;
  float full = 0, low = 0;
  D3DXIntersect(pmesh, &origin, &dir, &hit, nullptr, nullptr, nullptr, &full);
  ASSERT_TRUE(hit);
  EXPECT_FLOAT_EQ(full, IntersectReference(sphere->Geometry(), origin, dir).t);
  // From here the reference must be taken from pmesh, as the source sphere keeps its full detail.
  pmesh->SetNumVertices(20);
  D3DXIntersect(pmesh, &origin, &dir, &hit, nullptr, nullptr, nullptr, &low);
  ASSERT_TRUE(hit);
  EXPECT_FLOAT_EQ(low, IntersectReference(pmesh->Geometry(), origin, dir).t);
  // Guards the test itself: if both details gave the same distance, a stale tree would pass
  // unnoticed.
  EXPECT_NE(low, full);  // a coarser shell
  pmesh->Release();
  sphere->Release();
}

// Bolts test rays every frame; once a mesh's tree exists, that allocates nothing, and a
// tree rebuilt for a changed detail reuses the memory of the one before.
TEST(IntersectDetails, RepeatedTestsAllocateNothing) {
  ID3DXMesh* sphere = BuildSphere(16, 24);
  ID3DXPMesh* pmesh = nullptr;
  ASSERT_EQ(D3DXGeneratePMesh(sphere, nullptr, nullptr, nullptr, 1, D3DXMESHSIMP_VERTEX, &pmesh), S_OK);
  const Vec3 origin(0.3f, 0.2f, -3), dir(0, 0, 1);
  BOOL hit = FALSE;
  float dist = 0;
  D3DXIntersect(pmesh, &origin, &dir, &hit, nullptr, nullptr, nullptr, &dist);  // builds the tree
  int allocations = 0;
  {
    // Counting covers only this block, and the count is read before the counter goes. The change
    // to 100 vertices and the first test after it fall inside, so both must do without new memory.
    CountAllocations counter;
    for (int i = 0; i < 1000; ++i) D3DXIntersect(pmesh, &origin, &dir, &hit, nullptr, nullptr, nullptr, &dist);
    pmesh->SetNumVertices(100);
    D3DXIntersect(pmesh, &origin, &dir, &hit, nullptr, nullptr, nullptr, &dist);
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0);
  pmesh->Release();
  sphere->Release();
}

// The tree must give exactly the answers of the plain loop.
void ExpectSameAnswersAsTheReference(ID3DXBaseMesh* mesh, float extent, int rays, bool expectHits = true) {
  // A fixed seed gives the same rays on every run, so the ray number in a failure message can be
  // found again.
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> spread(-extent, extent), unit(-1, 1);
  std::uniform_int_distribution<int> kind(0, 3);
  const MeshGeometry& g = mesh->Geometry();
  int hits = 0;
  for (int i = 0; i < rays; ++i) {
    Vec3 origin(spread(random), spread(random), spread(random));
    Vec3 dir(unit(random), unit(random), unit(random));
    switch (kind(random)) {
      case 0:  // along an axis, two components exactly zero
        // The axis follows i % 3: ray 7 keeps only y, ray 8 only z.
        dir = i % 3 == 0 ? Vec3(dir.x, 0, 0) : i % 3 == 1 ? Vec3(0, dir.y, 0) : Vec3(0, 0, dir.z);
        break;
      case 1:  // at a vertex of the mesh, the way a segment end meets it
        // The vertex then lies at distance 1, where several faces can meet, and the tree has to
        // pick the same face as the loop. The modulo needs a mesh with at least one vertex.
        dir = PositionOf(g, static_cast<uint32_t>(i) % g.vertexCount) - origin;
        break;
      case 2:  // short segment: a bolt's step
        // With extent 1.5 the factor is 0.075. Hits beyond the end of the segment still count,
        // with distances above 1.
        dir = dir * (extent * 0.05f);
        break;
      default:
        break;
    }
    const RayHit expected = IntersectReference(g, origin, dir);
    const RayHit got = IntersectAccelerated(g, origin, dir);
    hits += expected.hit;
    // A failed ASSERT leaves only this function, so the caller still goes on to release its mesh.
    ASSERT_EQ(got.hit, expected.hit) << "ray " << i;
    if (!expected.hit) continue;
    ASSERT_EQ(got.face, expected.face) << "ray " << i;
    // Compared with exact equality, not a tolerance: the tree may skip faces but must not compute
    // a hit differently.
    ASSERT_EQ(got.t, expected.t) << "ray " << i;
    ASSERT_EQ(got.u, expected.u) << "ray " << i;
    ASSERT_EQ(got.v, expected.v) << "ray " << i;
  }
  if (expectHits) {
    // For 20000 rays this asks for more than 2000 hits; without it, a run of nothing but misses
    // would pass.
    EXPECT_GT(hits, rays / 10);  // the rays do reach the mesh
  }
}

TEST(IntersectTree, AgreesWithThePlainLoopOnASphere) {
  ID3DXMesh* sphere = BuildSphere(24, 32);
  // Starting points fall within -1.5 to 1.5 on each axis.
  ExpectSameAnswersAsTheReference(sphere, 1.5f, 20000);
  sphere->Release();
}

TEST(IntersectTree, AgreesWithThePlainLoopOnAnAxisAlignedBox) {
  ID3DXMesh* box = Box();
  ExpectSameAnswersAsTheReference(box, 1.5f, 20000);
  box->Release();
}

TEST(IntersectTree, AgreesWithThePlainLoopOnBrokenSoups) {
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    ID3DXMesh* soup = BuildSoup(seed);
    // No share of hits is demanded from these meshes; only the agreement between tree and loop
    // counts.
    ExpectSameAnswersAsTheReference(soup, 1.5f, 5000, /*expectHits=*/false);
    soup->Release();
  }
}

TEST(IntersectTree, AgreesWithThePlainLoopOnASimplifiedMesh) {
  ID3DXMesh* sphere = BuildSphere(24, 32);
  ID3DXPMesh* pmesh = nullptr;
  ASSERT_EQ(D3DXGeneratePMesh(sphere, nullptr, nullptr, nullptr, 1, D3DXMESHSIMP_VERTEX, &pmesh), S_OK);
  pmesh->SetNumVertices(120);
  ExpectSameAnswersAsTheReference(pmesh, 1.5f, 10000);
  pmesh->Release();
  sphere->Release();
}

TEST(IntersectTree, AgreesWithThePlainLoopOnACorpusModel) {
  const auto file = CorpusFile("dxsdk-legacy/Media/Tiger/tiger.x");
  // Skipping returns from the test here, before a mesh exists that would need releasing.
  if (file.empty()) GTEST_SKIP() << "corpus not present";
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(D3DXLoadMeshFromX(file.string().c_str(), D3DXMESH_SYSTEMMEM, nullptr, nullptr, nullptr, nullptr, &mesh),
            S_OK);
  D3DXVECTOR3 centre;
  float radius = 0;
  ASSERT_EQ(
      D3DXComputeBoundingSphere(mesh->vertexData.data(), mesh->GetNumVertices(), mesh->GetFVF(), &centre, &radius),
      S_OK);
  // Scaling by the bounding radius fits the spread of the rays to the size of the model.
  ExpectSameAnswersAsTheReference(mesh, radius * 1.2f, 10000);
  mesh->Release();
}

}  // namespace
