#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "platform/d3dx_mesh.h"
#include "render/model_mesh.h"
#include "support/allocation_counter.h"
#include "support/mesh_builder.h"
#include "support/test_support.h"
#include "world/fnv1a.h"

namespace {

// A failure is recorded here but does not stop the caller, so callers assert that the pointer is
// not null before using it. By default the minimum is one vertex, which opens the widest range of
// detail.
ID3DXPMesh* Generate(ID3DXMesh* mesh, DWORD minValue = 1, DWORD options = D3DXMESHSIMP_VERTEX) {
  ID3DXPMesh* pmesh = nullptr;
  EXPECT_EQ(D3DXGeneratePMesh(mesh, nullptr, nullptr, nullptr, minValue, options, &pmesh), S_OK);
  return pmesh;
}

struct Fixture {
  const char* name;
  // Held as a function so that the mesh is made when a test runs, not when the static table is set
  // up. The caller owns the result; null means the model is unavailable and the test is skipped.
  std::function<ID3DXMesh*()> build;
};

// A cube of 24 vertices (split normals), with an extra vertex no face uses and a face that repeats a vertex.
ID3DXMesh* BuildCube() {
  // Six sides of four vertices plus the unused one make 25 vertices, and twelve triangles plus the
  // degenerate one make 13 faces.
  std::vector<BuiltVertex> v;
  std::vector<uint32_t> idx;
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int a = 0; a < 3; ++a)
    for (int sign = -1; sign <= 1; sign += 2) {
      // The tangents follow the axis cyclically, so t × b points along the positive axis for both
      // signs of the side.
      const Vec3 n = axes[a] * float(sign), t = axes[(a + 1) % 3], b = axes[(a + 2) % 3];
      const uint32_t base = static_cast<uint32_t>(v.size());
      for (int k = 0; k < 4; ++k) {
        // The four corners run around the side in order: (-1,-1), (1,-1), (1,1), (-1,1). The same
        // pair also serves as texture coordinates.
        const float su = (k == 1 || k == 2) ? 1.0f : -1.0f, sv = (k >= 2) ? 1.0f : -1.0f;
        v.push_back({n + t * su + b * sv, n, su, sv});
      }
      // On the negative side the outward normal is opposite to t × b, so the corner order is
      // reversed to keep the winding the same as seen from outside.
      if (sign > 0)
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
      else
        idx.insert(idx.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
  v.push_back({{5, 5, 5}, {0, 1, 0}});
  idx.insert(idx.end(), {0, 0, 1});
  return BuildMesh(v, idx, std::vector<DWORD>(idx.size() / 3, 0));
}

// A corpus model in the layout the model loader gives it: position, normal, one UV set.
// Null when the corpus is not there.
ID3DXMesh* LoadCorpusModel(const char* relative) {
  const auto file = CorpusFile(relative);
  ID3DXMesh* mesh = nullptr;
  // An absent file and one that does not load both return null and so skip the test. A model that
  // loads but cannot be converted is reported as a failure below.
  if (file.empty() ||
      FAILED(D3DXLoadMeshFromX(file.string().c_str(), D3DXMESH_SYSTEMMEM, nullptr, nullptr, nullptr, nullptr, &mesh)))
    return nullptr;
  ID3DXMesh* model = ToModelLayout(mesh, nullptr);
  // The converted model is a mesh of its own, so the loaded one can go.
  mesh->Release();
  EXPECT_NE(model, nullptr) << "the mesh cannot be converted to the drawing's layout";
  return model;
}

const Fixture kFixtures[] = {
    {"RandomSoup1", [] { return BuildSoup(1); }},
    {"RandomSoup2", [] { return BuildSoup(2); }},
    {"RandomSoup3", [] { return BuildSoup(3); }},
    {"Sphere", [] { return BuildSphere(12, 16); }},
    {"Cube", BuildCube},
    {"GridWithSeams", [] { return BuildGrid(8, 4, 6); }},
    {"CorpusTiger", [] { return LoadCorpusModel("dxsdk-legacy/Media/Tiger/tiger.x"); }},
    {"CorpusBallOfTenMaterials", [] { return LoadCorpusModel("dxsdk-legacy/Media/misc/ball.x"); }},
    {"CorpusArrowOfTwoMeshes", [] { return LoadCorpusModel("dxsdk-legacy/Media/UI/arrow.x"); }},
};

class EveryFixture : public testing::TestWithParam<Fixture> {};

// Walks each detail from one vertex to full and checks the rules a renderer depends on. Vertices
// are ordered by importance, so detail n uses only the first n of them, and an index of n or more
// would refer to a vertex not yet present.
TEST_P(EveryFixture, EveryDetailDrawsWellFormedFaces) {
  ID3DXMesh* mesh = GetParam().build();
  if (mesh == nullptr) GTEST_SKIP() << "corpus not present";
  ID3DXPMesh* pmesh = Generate(mesh);
  ASSERT_NE(pmesh, nullptr);
  ASSERT_EQ(pmesh->GetMinVertices(), 1u);
  ASSERT_EQ(pmesh->GetMaxVertices(), mesh->GetNumVertices());
  DWORD previousFaces = 0;
  for (DWORD n = pmesh->GetMinVertices(); n <= pmesh->GetMaxVertices(); ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(pmesh->SetNumVertices(n), S_OK);
    ASSERT_EQ(pmesh->GetNumVertices(), n);
    const MeshGeometry& g = pmesh->Geometry();
    ASSERT_EQ(g.vertexCount, n);
    ASSERT_EQ(g.faceCount, pmesh->GetNumFaces());
    ASSERT_GE(g.faceCount, previousFaces);  // detail only ever adds faces
    previousFaces = g.faceCount;
    for (DWORD f = 0; f < g.faceCount; ++f) {
      const uint32_t* c = g.indices + 3 * f;
      ASSERT_LT(c[0], n);
      ASSERT_LT(c[1], n);
      ASSERT_LT(c[2], n);
      // A face whose corners have merged must be dropped, not drawn with a repeated index.
      ASSERT_TRUE(c[0] != c[1] && c[1] != c[2] && c[0] != c[2]);
    }
    // Ranges tile the faces in attribute order and bound the vertices they use.
    DWORD next = 0;
    for (DWORD r = 0; r < g.rangeCount; ++r) {
      const D3DXATTRIBUTERANGE& range = g.ranges[r];
      ASSERT_EQ(range.FaceStart, next);
      // Attribute ids must strictly increase, so one attribute can never be split over two ranges.
      if (r > 0) {
        ASSERT_LT(g.ranges[r - 1].AttribId, range.AttribId);
      }
      // Advanced before the loop, so that next * 3 is the end of this range's indices.
      next += range.FaceCount;
      for (DWORD i = range.FaceStart * 3; i < next * 3; ++i) {
        ASSERT_GE(g.indices[i], range.VertexStart);
        ASSERT_LT(g.indices[i], range.VertexStart + range.VertexCount);
      }
    }
    // Together with the check on each start, this proves that the ranges leave no gap and no face
    // outside them.
    ASSERT_EQ(next, g.faceCount);
  }
  // The last pass ran at full detail, so its face count must be the reported maximum.
  EXPECT_EQ(pmesh->GetMaxFaces(), previousFaces);
  pmesh->Release();
  mesh->Release();
}

// Full detail draws the faces of the original mesh: the same corners, with the same vertex
// data, in the same winding (faces that repeat a vertex draw nothing and may go).
TEST_P(EveryFixture, FullDetailDrawsTheOriginalFaces) {
  ID3DXMesh* mesh = GetParam().build();
  if (mesh == nullptr) GTEST_SKIP() << "corpus not present";
  ID3DXPMesh* pmesh = Generate(mesh);
  ASSERT_NE(pmesh, nullptr);
  using Corner = std::array<BYTE, 32>;
  using Face = std::pair<DWORD, std::array<Corner, 3>>;
  // Reduces a face to a form that ignores vertex numbering and which corner comes first. Moving
  // the smallest corner to the front by rotation keeps the cyclic order: C, A, B becomes A, B, C,
  // but the mirrored C, B, A becomes A, C, B, so flipped winding is still noticed. A corner is its
  // 32 bytes: position 12, normal 12 and texture coordinates 8.
  auto faceOf = [](const MeshGeometry& g, DWORD f, DWORD attribute) {
    std::array<Corner, 3> corners;
    for (int k = 0; k < 3; ++k) std::memcpy(corners[k].data(), g.vertices + g.indices[3 * f + k] * g.stride, 32);
    std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
    return Face{attribute, corners};
  };
  auto facesOf = [&](const MeshGeometry& g) {
    // A multiset, because identical faces may occur more than once and each copy has to be
    // accounted for.
    std::multiset<Face> faces;
    for (DWORD r = 0; r < g.rangeCount; ++r)
      for (DWORD f = g.ranges[r].FaceStart; f < g.ranges[r].FaceStart + g.ranges[r].FaceCount; ++f) {
        const uint32_t* c = g.indices + 3 * f;
        // Applied to both meshes, so a degenerate face in the source, like the one in the cube, is
        // not expected in the result.
        if (c[0] != c[1] && c[1] != c[2] && c[0] != c[2]) faces.insert(faceOf(g, f, g.ranges[r].AttribId));
      }
    return faces;
  };
  // Any count above the maximum is clamped to it, so this asks for full detail.
  pmesh->SetNumVertices(0xFFFFFFFFu);
  const MeshGeometry& g = pmesh->Geometry();
  EXPECT_EQ(facesOf(g), facesOf(mesh->Geometry()));
  // Every vertex is kept, only reordered.
  std::multiset<Corner> original, kept;
  // Compared as bytes without regard to position, so vertices that no face uses must survive as
  // well.
  for (DWORD i = 0; i < mesh->GetNumVertices(); ++i) {
    Corner a, b;
    std::memcpy(a.data(), mesh->vertexData.data() + 32 * i, 32);
    std::memcpy(b.data(), g.vertices + 32 * i, 32);
    original.insert(a);
    kept.insert(b);
  }
  EXPECT_EQ(kept, original);
  pmesh->Release();
  mesh->Release();
}

INSTANTIATE_TEST_SUITE_P(Meshes, EveryFixture, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<Fixture>& info) { return info.param.name; });

// Large enough that the first costs and the seams are found on several threads: the
// order must be the one a single thread finds, pinned here from a run on one thread,
// and the same from one build to the next.
uint64_t LargeSphereOrder() {
  ID3DXMesh* mesh = BuildSphere(260, 260);  // 67 342 distinct points
  ID3DXPMesh* pmesh = Generate(mesh);
  if (pmesh == nullptr) {
    mesh->Release();
    return 0;
  }
  Fnv1a print;
  const DWORD most = pmesh->GetMaxVertices();
  for (const DWORD n : {most, most / 2, most / 16, pmesh->GetMinVertices()}) {
    pmesh->SetNumVertices(n);
    const MeshGeometry& g = pmesh->Geometry();
    print.Value(g.vertexCount);
    print.Value(g.faceCount);
    if (n == most) print.Bytes(g.vertices, size_t{g.vertexCount} * g.stride);
    print.Bytes(g.indices, size_t{g.faceCount} * 3 * sizeof(uint32_t));
  }
  pmesh->Release();
  mesh->Release();
  return print.Get();
}

TEST(ProgressiveMesh, LargeMeshGivesTheOrderOfOneThread) {
  const uint64_t order = LargeSphereOrder();
  ASSERT_NE(order, 0u);
  EXPECT_EQ(LargeSphereOrder(), order);
#ifdef __GLIBC__
  // The sphere's sines and cosines are the C library's: the pin holds with glibc's.
  EXPECT_EQ(order, 0x449dac12114a0222u);
#endif
}

TEST(ProgressiveMesh, ClampsTheVertexCountToItsRange) {
  ID3DXMesh* mesh = BuildSphere(8, 8);
  ID3DXPMesh* pmesh = Generate(mesh, 10);
  ASSERT_NE(pmesh, nullptr);
  const DWORD max = mesh->GetNumVertices();
  EXPECT_EQ(pmesh->GetMinVertices(), 10u);
  EXPECT_EQ(pmesh->GetNumVertices(), max);  // generated at full detail
  const struct {
    DWORD asked, got;
  } cases[] = {{0, 10},    {9, 10},        {10, 10},          {11, 11}, {max - 1, max - 1},
               {max, max}, {max + 1, max}, {0xFFFFFFFFu, max}};
  for (const auto& c : cases) {
    EXPECT_EQ(pmesh->SetNumVertices(c.asked), S_OK);
    EXPECT_EQ(pmesh->GetNumVertices(), c.got) << "asked " << c.asked;
  }
  // Face counts have to agree with the reported limits at both ends of the range, not just the
  // vertex counts.
  pmesh->SetNumVertices(0);
  EXPECT_EQ(pmesh->GetNumFaces(), pmesh->GetMinFaces());
  pmesh->SetNumVertices(0xFFFFFFFFu);
  EXPECT_EQ(pmesh->GetNumFaces(), pmesh->GetMaxFaces());
  EXPECT_EQ(pmesh->GetMaxFaces(), mesh->GetNumFaces());
  pmesh->Release();
  mesh->Release();
}

// With the minimum pulled down to the vertex count, both limits meet and the mesh has a single
// detail.
TEST(ProgressiveMesh, MinimumAboveTheVertexCountKeepsFullDetail) {
  ID3DXMesh* mesh = BuildGrid(2);
  ID3DXPMesh* pmesh = Generate(mesh, 1000);
  ASSERT_NE(pmesh, nullptr);
  EXPECT_EQ(pmesh->GetMinVertices(), mesh->GetNumVertices());
  EXPECT_EQ(pmesh->GetMaxVertices(), mesh->GetNumVertices());
  pmesh->Release();
  mesh->Release();
}

TEST(ProgressiveMesh, MinimumByFacesIsTheLeastDetailWithThatManyFaces) {
  ID3DXMesh* mesh = BuildSphere(8, 8);
  // Option 2 makes the minimum a number of faces; the generator turns it into the vertex count
  // that SetNumVertices then clamps to.
  ID3DXPMesh* pmesh = Generate(mesh, 20, 2);
  ASSERT_NE(pmesh, nullptr);
  const DWORD min = pmesh->GetMinVertices();
  pmesh->SetNumVertices(min);
  EXPECT_GE(pmesh->GetNumFaces(), 20u);
  pmesh->SetNumVertices(min - 1);  // clamped
  EXPECT_EQ(pmesh->GetNumVertices(), min);
  pmesh->Release();
  // Asking for no faces at all still leaves one vertex as the lower limit.
  ID3DXPMesh* all = Generate(mesh, 0, 2);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->GetMinVertices(), 1u);
  all->Release();
  mesh->Release();
}

TEST(ProgressiveMesh, RefusesBadInput) {
  // A non-null start value, never dereferenced, shows that a refused call clears the output
  // pointer and does not just leave it alone.
  ID3DXPMesh* pmesh = reinterpret_cast<ID3DXPMesh*>(1);
  EXPECT_LT(D3DXGeneratePMesh(nullptr, nullptr, nullptr, nullptr, 1, D3DXMESHSIMP_VERTEX, &pmesh), 0);
  EXPECT_EQ(pmesh, nullptr);
  ID3DXMesh* mesh = BuildGrid(2);
  // The option value 7 is refused although the mesh is still valid at this point.
  EXPECT_LT(D3DXGeneratePMesh(mesh, nullptr, nullptr, nullptr, 1, 7, &pmesh), 0);
  mesh->indices[4] = 1000;  // past the last vertex
  EXPECT_LT(D3DXGeneratePMesh(mesh, nullptr, nullptr, nullptr, 1, D3DXMESHSIMP_VERTEX, &pmesh), 0);
  EXPECT_EQ(pmesh, nullptr);
  mesh->Release();
}

TEST(ProgressiveMesh, GeometryIsRebuiltOnlyWhenTheDetailChangesAndInPlace) {
  ID3DXMesh* mesh = BuildSphere(10, 10);
  ID3DXPMesh* pmesh = Generate(mesh);
  ASSERT_NE(pmesh, nullptr);
  const MeshGeometry& full = pmesh->Geometry();
  // Copied by value, because Geometry returns a reference and its contents may change with the
  // next detail.
  const uint64_t fullRevision = full.revision;
  const uint32_t* indices = full.indices;
  EXPECT_EQ(pmesh->Geometry().revision, fullRevision);
  pmesh->SetNumVertices(pmesh->GetMaxVertices());  // no change
  EXPECT_EQ(pmesh->Geometry().revision, fullRevision);
  pmesh->SetNumVertices(30);
  const MeshGeometry& low = pmesh->Geometry();
  EXPECT_NE(low.revision, fullRevision);
  // The same address at a lower detail means the index buffer was reused, not allocated again.
  EXPECT_EQ(low.indices, indices);
  EXPECT_EQ(low.faceCount, pmesh->GetNumFaces());
  // Going down and back up before drawing still shows a fresh picture of the detail asked for.
  pmesh->SetNumVertices(5);
  // The detail ends where it began, but it passed through 5 on the way, so geometry left over from
  // the lower count would show too few faces.
  pmesh->SetNumVertices(pmesh->GetMaxVertices());
  EXPECT_EQ(pmesh->Geometry().faceCount, mesh->GetNumFaces());
  pmesh->Release();
  mesh->Release();
}

// One Up press with a full fleet asks for a new count once per ship, and every frame
// draws: neither may allocate.
TEST(ProgressiveMesh, ChangingAndDrawingTheDetailAllocatesNothing) {
  ID3DXMesh* mesh = BuildSphere(20, 30);
  ID3DXPMesh* pmesh = Generate(mesh);
  ASSERT_NE(pmesh, nullptr);
  pmesh->SetNumVertices(0);
  // Kept outside the block so that counting stops before the test macro runs, since its own
  // allocations must not be counted.
  int allocations = 0;
  {
    CountAllocations counter;
    // Once the maximum is reached, the remaining requests are clamped, and those must not allocate
    // either.
    for (int ship = 0; ship < 200; ++ship) pmesh->SetNumVertices(pmesh->GetNumVertices() + 100);
    // Subtracting at most n makes the last step land on 0. The count is unsigned, so taking 37
    // from 20 would wrap to a huge value and the loop would go on.
    for (DWORD n = pmesh->GetMaxVertices(); n > 0; n -= std::min<DWORD>(n, 37)) {
      pmesh->SetNumVertices(n);
      pmesh->Geometry();
      pmesh->GetNumFaces();
    }
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0);
  pmesh->Release();
  mesh->Release();
}

TEST(ProgressiveMesh, CloneGivesAPlainMeshOfTheCurrentDetail) {
  ID3DXMesh* mesh = BuildSphere(8, 8);
  ID3DXPMesh* pmesh = Generate(mesh);
  ASSERT_NE(pmesh, nullptr);
  pmesh->SetNumVertices(25);
  ID3DXMesh* clone = nullptr;
  ASSERT_EQ(pmesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, nullptr, &clone), S_OK);
  EXPECT_EQ(clone->GetNumVertices(), 25u);
  EXPECT_EQ(clone->GetNumFaces(), pmesh->GetNumFaces());
  const MeshGeometry& g = pmesh->Geometry();
  // The clone has only positions, as D3DFVF_XYZ asks, so its vertices are compared by position and
  // not as whole records. They must also be in the same order.
  for (DWORD i = 0; i < 25; ++i) EXPECT_EQ(PositionOf(clone->Geometry(), i), PositionOf(g, i));
  clone->Release();
  pmesh->Release();
  mesh->Release();
}

// The result is not normalized: its length is twice the face's area, which Area uses, and its
// direction follows the winding.
Vec3 FaceNormal(const MeshGeometry& g, DWORD f) {
  const Vec3 a = PositionOf(g, g.indices[3 * f]), b = PositionOf(g, g.indices[3 * f + 1]),
             c = PositionOf(g, g.indices[3 * f + 2]);
  return Cross(b - a, c - a);
}

// On a sphere every face faces away from the centre; a folded face would face it.
TEST(ProgressiveMeshQuality, SimplifiedSphereFoldsNoFace) {
  ID3DXMesh* mesh = BuildSphere(16, 24);
  ID3DXPMesh* pmesh = Generate(mesh);
  ASSERT_NE(pmesh, nullptr);
  for (DWORD n = pmesh->GetMaxVertices(); n >= 8; --n) {
    pmesh->SetNumVertices(n);
    const MeshGeometry& g = pmesh->Geometry();
    for (DWORD f = 0; f < g.faceCount; ++f) {
      // The sum of the corners, not their mean; only the sign of the dot product matters. This
      // works because the sphere is centred on the origin. The strict comparison below also
      // rejects faces with no area.
      const Vec3 centre =
          (PositionOf(g, g.indices[3 * f]) + PositionOf(g, g.indices[3 * f + 1]) + PositionOf(g, g.indices[3 * f + 2]));
      const Vec3 normal = FaceNormal(g, f);
      ASSERT_LT(D3DXVec3Dot(&normal, &centre), 0.0f) << "detail " << n << " face " << f;  // clockwise outside
    }
  }
  pmesh->Release();
  mesh->Release();
}

// Adds areas without sign, so a folded or overlapping face raises the total and cannot cancel
// another. An attribute without a range gives 0.
float Area(const MeshGeometry& g, DWORD attribute) {
  float area = 0;
  for (DWORD r = 0; r < g.rangeCount; ++r)
    if (g.ranges[r].AttribId == attribute)
      for (DWORD f = g.ranges[r].FaceStart; f < g.ranges[r].FaceStart + g.ranges[r].FaceCount; ++f)
        area += 0.5f * D3DXVec3Length(&static_cast<const Vec3&>(FaceNormal(g, f)));
  return area;
}

// A flat square loses its inside first: at four vertices it is still the whole square.
TEST(ProgressiveMeshQuality, FlatSquareKeepsItsOutline) {
  ID3DXMesh* mesh = BuildGrid(10);
  ID3DXPMesh* pmesh = Generate(mesh);
  ASSERT_NE(pmesh, nullptr);
  // The unit square must keep an area of 1: a lost corner would lower the sum and an overlap would
  // raise it. At four vertices two triangles of 0.5 remain.
  for (DWORD n = pmesh->GetMaxVertices(); n >= 4; --n) {
    pmesh->SetNumVertices(n);
    EXPECT_NEAR(Area(pmesh->Geometry(), 0), 1.0f, 1e-4f) << "detail " << n;
  }
  pmesh->SetNumVertices(4);
  EXPECT_EQ(pmesh->GetNumFaces(), 2u);
  pmesh->Release();
  mesh->Release();
}

// A material boundary and a texture seam stay where they are: each material keeps its area,
// and no face reaches across the seam while the square's outline and the seam's ends are left.
TEST(ProgressiveMeshQuality, MaterialBoundaryAndUvSeamStayInPlace) {
  // The grid has 8 columns, so column 4 is at 4 / 8 and column 6 at 6 / 8. That leaves 0.75 of the
  // area to material 0 and 0.25 to material 1.
  ID3DXMesh* mesh = BuildGrid(8, 4, 6);  // seam at x = 0.5, material edge at x = 0.75
  ID3DXPMesh* pmesh = Generate(mesh);
  ASSERT_NE(pmesh, nullptr);
  // Corners (4), ends of the material edge (2), ends of the seam (2 positions, 4 vertices).
  for (DWORD n = pmesh->GetMaxVertices(); n >= 10; --n) {
    SCOPED_TRACE(n);
    pmesh->SetNumVertices(n);
    const MeshGeometry& g = pmesh->Geometry();
    EXPECT_NEAR(Area(g, 0), 0.75f, 1e-4f);
    EXPECT_NEAR(Area(g, 1), 0.25f, 1e-4f);
    for (DWORD f = 0; f < g.faceCount; ++f) {
      // Valid starting values because x runs from 0 to 1 on this grid.
      float lo = 1, hi = 0;
      for (int k = 0; k < 3; ++k) {
        lo = std::min(lo, PositionOf(g, g.indices[3 * f + k]).x);
        hi = std::max(hi, PositionOf(g, g.indices[3 * f + k]).x);
      }
      // Both comparisons are strict, so a face may touch the seam at 0.5 from either side but not
      // span it.
      ASSERT_FALSE(lo < 0.5f && hi > 0.5f) << "face " << f << " crosses the seam";
    }
  }
  pmesh->Release();
  mesh->Release();
}

}  // namespace
