// Fingerprints of every corpus file as the model loader sees it: the loaded mesh
// (vertices, faces in order, attributes, ranges, materials), its face adjacency,
// and the progressive mesh made from it (vertex order, faces and face count at
// every detail). Any change to what the reader, the merge, the adjacency or the
// simplification produces shows here, down to one bit.
#include <gtest/gtest.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "d3dx/slices.h"
#include "platform/d3dx_mesh.h"
#include "render/model_mesh.h"
#include "support/mesh_builder.h"
#include "support/test_support.h"
#include "world/fnv1a.h"

namespace {

using Fingerprint = Fnv1a;

// Adds the counts along with the arrays, so that a change of size shows as well as a change of
// content. The vertices can be left out for callers that have already added them and only follow
// the faces.
void AddGeometry(Fingerprint* print, const MeshGeometry& g, bool withVertices) {
  print->Value(g.fvf);
  print->Value(g.vertexCount);
  print->Value(g.faceCount);
  // The braces widen the 32-bit count to size_t before the multiplication, so a large mesh cannot
  // wrap the byte count.
  if (withVertices) print->Bytes(g.vertices, size_t{g.vertexCount} * g.stride);
  print->Bytes(g.indices, size_t{g.faceCount} * 3 * sizeof(uint32_t));
  print->Value(g.rangeCount);
  // A range is five DWORDs without padding, so its raw bytes are the same from run to run.
  print->Bytes(g.ranges, size_t{g.rangeCount} * sizeof(D3DXATTRIBUTERANGE));
}

struct Prints {
  uint64_t load = 0;
  uint64_t pmesh = 0;  // 0 when the file gives no progressive mesh
};

// Loads as the game does: adjacency and materials with the mesh, then the layout
// the drawing wants (computed normals when the file has none), then the
// progressive mesh from that adjacency.
Prints Take(const std::string& path) {
  Prints prints;
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD materialCount = 0;
  ID3DXMesh* mesh = nullptr;
  const HRESULT result =
      D3DXLoadMeshFromX(path.c_str(), D3DXMESH_MANAGED, nullptr, &adjacency, &materials, &materialCount, &mesh);
  Fingerprint load;
  // The outcome goes in first. A failed load adds nothing more, which is why all the files that
  // must fail share one load value in the table.
  load.Value(SUCCEEDED(result));
  if (FAILED(result)) {
    prints.load = load.Get();
    return prints;
  }
  AddGeometry(&load, mesh->Geometry(), true);
  load.Value(materialCount);
  const auto* entries = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
  for (DWORD i = 0; i < materialCount; ++i) {
    load.Value(entries[i].MatD3D);
    const char* name = entries[i].pTextureFilename;
    // Tells a material without a texture from one whose texture name is empty.
    load.Value(name != nullptr);
    // The characters are added, not the pointer, whose value changes between runs. The terminating
    // zero keeps neighbouring names apart: "ab" then "c" differs from "a" then "bc".
    if (name) load.Bytes(name, std::strlen(name) + 1);
  }
  load.Bytes(adjacency->GetBufferPointer(), adjacency->GetBufferSize());
  prints.load = load.Get();
  // Released only now, because the material entries and their texture names were read through this
  // buffer.
  materials->Release();

  ID3DXMesh* model = ToModelLayout(mesh, nullptr);
  mesh->Release();
  // An ASSERT macro returns without a value, which this function cannot do, so a null model is
  // reported here and then carried through the steps below.
  EXPECT_NE(model, nullptr) << "the mesh cannot be converted to the drawing's layout";
  ID3DXPMesh* pmesh = nullptr;
  // Without a model the result is set to a failure, so the adjacency is still released and the
  // function returns with the load print alone.
  const HRESULT generated = model ? GenerateModelPMesh(model, adjacency, &pmesh) : D3DERR_INVALIDCALL;
  if (model) model->Release();
  // The adjacency outlives the original mesh because the progressive mesh is generated from it.
  adjacency->Release();
  // Leaves pmesh at 0, the value the table holds for files without a progressive mesh.
  if (FAILED(generated)) return prints;

  Fingerprint print;
  const DWORD lo = pmesh->GetMinVertices(), hi = pmesh->GetMaxVertices();
  print.Value(lo);
  print.Value(hi);
  // The face count of every detail, then the vertices in their order of removal
  // and the faces of many details, which follow from the collapse of each vertex.
  for (DWORD n = lo; n <= hi; ++n) {
    pmesh->SetNumVertices(n);
    // Geometry and face count describe the detail set last, so SetNumVertices has to come before
    // each reading.
    print.Value(pmesh->GetNumFaces());
  }
  pmesh->SetNumVertices(hi);
  // Full detail is the one place where the vertices are added; the lower details below add only
  // their faces and ranges.
  AddGeometry(&print, pmesh->Geometry(), true);
  // Up to 2048 vertices every detail is added. Above that the step keeps the work bounded: 5000
  // vertices give a step of 19, so at most 264 details.
  const DWORD step = hi <= 2048 ? 1 : hi / 256;
  for (DWORD n = lo; n < hi; n += step) {
    pmesh->SetNumVertices(n);
    AddGeometry(&print, pmesh->Geometry(), false);
  }
  pmesh->Release();
  prints.pmesh = print.Get();
  return prints;
}

struct Expected {
  const char* file;
  uint64_t load;
  // 0 both for a file that fails to load and for one that loads but gives no progressive mesh.
  uint64_t pmesh;
};

// Every .x file of the corpus, including those that must fail to load.
const Expected kExpected[] = {
    {"assimp/test/models/X/Testwuson.X", 0x7a261067741949f3u, 0x7ebadb2a902383a7u},
    {"assimp/test/models/X/fromtruespace_bin32.x", 0x85f79b774f0c628du, 0xf38f10cb69023914u},
    {"assimp/test/models/X/kwxport_test_cubewithvcolors.x", 0x3caec8768ed09e7eu, 0xa29fcbde4cdd6fe1u},
    {"assimp/test/models/X/malformed_vertex_count.x", 0xaf63bd4c8601b7dfu, 0x0000000000000000u},
    {"assimp/test/models/X/test.x", 0xc4d5bfd867cc689du, 0xfff2b2042a030ff3u},
    {"assimp/test/models/X/test_cube_binary.x", 0xd835ba209369b558u, 0x8f877aee97f61790u},
    {"assimp/test/models/X/test_cube_compressed.x", 0xd835ba209369b558u, 0x8f877aee97f61790u},
    {"assimp/test/models/X/test_cube_text.x", 0x00d22be9744c9ffeu, 0x8f877aee97f61790u},
    {"assimp/test/models/invalid/empty.x", 0xaf63bd4c8601b7dfu, 0x0000000000000000u},
    {"dxsdk-legacy/Direct3D/EffectParam/car2.x", 0x7afdd8486dd3afe7u, 0xe307a710065db7e1u},
    {"dxsdk-legacy/Direct3D/HDRCubeMap/room.x", 0xba6b05403e073ec1u, 0xbcf52f5ca9258aebu},
    {"dxsdk-legacy/Direct3D/StateManager/Media/scene.x", 0xaf63bd4c8601b7dfu, 0x0000000000000000u},
    {"dxsdk-legacy/Media/Dwarf/DwarfWithEffectInstance.x", 0x4cc9b72e0683ff91u, 0xd608a6159dd7513au},
    {"dxsdk-legacy/Media/Lobby/lobby_skybox.x", 0x1718a155712dde7au, 0xd7a49ac33970646fu},
    {"dxsdk-legacy/Media/PRT Demo/cube_on_plane.x", 0x86dbd5e16b8eb25eu, 0x3c85b4d3107ac426u},
    {"dxsdk-legacy/Media/Tiger/tiger.x", 0xe95ee1182ac83a5cu, 0x0d8f245a4870e30bu},
    {"dxsdk-legacy/Media/Tiny/tiny.x", 0x1c1ca574e6d898ddu, 0x84687c3793334149u},
    {"dxsdk-legacy/Media/UI/arrow.x", 0x0fec10072301aa3cu, 0x4af42cad40105e64u},
    {"dxsdk-legacy/Media/misc/Cube.x", 0xa3a9d9bc2d3fae4du, 0x0e85c1ea8809aa2du},
    {"dxsdk-legacy/Media/misc/ball.x", 0x2e55850dd8f01d30u, 0xc4cbf84b4a725e78u},
    {"dxsdk-legacy/Media/misc/knot.x", 0x9e86ed638f841482u, 0xb7fe137a70ac244bu},
    {"dxsdk-legacy/Media/misc/skullocc.x", 0xc911e82d97be9cd2u, 0x641ed4b3c436a579u},
    {"dxsdk-legacy/Media/misc/sphere.x", 0xd9f78cdba033965cu, 0x48d09f7f7a0b705eu},
    {"wine-d3dxof-tests/bad_type_cmp.x", 0xaf63bd4c8601b7dfu, 0x0000000000000000u},
    {"wine-d3dxof-tests/bad_version_0102.x", 0xaf63bd4c8601b7dfu, 0x0000000000000000u},
    {"wine-d3dxof-tests/buffer_mixed_integer_list_bin64.x", 0xaf63bd4c8601b7dfu, 0x0000000000000000u},
    {"wine-d3dxof-tests/buffer_multi_commas_txt64.x", 0xaf63bd4c8601b7dfu, 0x0000000000000000u},
    {"wine-d3dxof-tests/buffer_multi_semicolons_txt64.x", 0xaf63bd4c8601b7dfu, 0x0000000000000000u},
    {"wine-d3dxof-tests/buffer_no_ending_separator_txt64.x", 0xaf63bd4c8601b7dfu, 0x0000000000000000u},
    {"wine-d3dxof-tests/compressed_template_tzip64.x", 0xaf63bd4c8601b7dfu, 0x0000000000000000u},
    {"wine-d3dxof-tests/empty_bin64.x", 0xaf63bd4c8601b7dfu, 0x0000000000000000u},
    {"wine-d3dxof-tests/empty_txt64.x", 0xaf63bd4c8601b7dfu, 0x0000000000000000u},
    {"wine-d3dxof-tests/empty_tzip64.x", 0xaf63bd4c8601b7dfu, 0x0000000000000000u},
    // Its three faces run the same way along every edge they share, so none is adjacent to another.
    {"wine-d3dxof-tests/mesh_complex_txt64.x", 0x33863a496d1afe8cu, 0x31fdeb6b6c79366du},
    {"wine-d3dxof-tests/object_header_txt64.x", 0xaf63bd4c8601b7dfu, 0x0000000000000000u},
    {"wine-d3dxof-tests/parse_error_no_newline.x", 0xaf63bd4c8601b7dfu, 0x0000000000000000u},
    {"wine-d3dxof-tests/string_with_separator_txt64.x", 0xaf63bd4c8601b7dfu, 0x0000000000000000u},
    {"wine-d3dxof-tests/template_buffer_txt64.x", 0xaf63bd4c8601b7dfu, 0x0000000000000000u},
    {"wine-d3dxof-tests/template_filename_txt64.x", 0xaf63bd4c8601b7dfu, 0x0000000000000000u},
    {"wine-d3dxof-tests/template_header_txt64.x", 0xaf63bd4c8601b7dfu, 0x0000000000000000u},
};

class CorpusFingerprint : public testing::TestWithParam<Expected> {};

TEST_P(CorpusFingerprint, LoadAndProgressiveMeshAreUnchanged) {
  const Expected& e = GetParam();
  const auto path = CorpusFile(e.file);
  // The corpus is optional: without the file the case is skipped, not failed.
  if (path.empty()) GTEST_SKIP() << "the .x corpus is absent";
  const Prints actual = Take(path.string());
  char line[160];
  // Formats the actual values as a row of kExpected, so that after an intended change the failure
  // message can be pasted into the table. A path too long for the buffer would only cut the
  // message short.
  std::snprintf(line, sizeof line, "{\"%s\", 0x%016" PRIx64 "u, 0x%016" PRIx64 "u},", e.file, actual.load,
                actual.pmesh);
  EXPECT_EQ(actual.load, e.load) << line;
  EXPECT_EQ(actual.pmesh, e.pmesh) << line;
}

// Turns a path into a name GoogleTest accepts, for example "dxsdk-legacy/Media/UI/arrow.x" into
// "dxsdk_legacy_Media_UI_arrow_x". Two paths that differ only in punctuation would get the same
// name, and names must be unique.
std::string CaseName(const testing::TestParamInfo<Expected>& info) {
  std::string name;
  // The cast matters because isalnum is undefined for negative values, which a plain char can
  // hold.
  for (const char* c = info.param.file; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusFingerprint, testing::ValuesIn(kExpected), CaseName);

// A sphere of 67 342 points, large enough that its adjacency and every pass of its
// progressive mesh share their work between threads.
uint64_t LargeSpherePrint() {
  ID3DXMesh* mesh = BuildSphere(260, 260);
  Fingerprint print;
  ID3DXBuffer* adjacency = nullptr;
  ID3DXPMesh* pmesh = nullptr;
  if (SUCCEEDED(GenerateAdjacency(mesh, &adjacency))) {
    print.Bytes(adjacency->GetBufferPointer(), adjacency->GetBufferSize());
    adjacency->Release();
  }
  if (SUCCEEDED(D3DXGeneratePMesh(mesh, nullptr, nullptr, nullptr, 1, D3DXMESHSIMP_VERTEX, &pmesh))) {
    for (const DWORD n : {pmesh->GetMaxVertices(), pmesh->GetMaxVertices() / 16, pmesh->GetMinVertices()}) {
      pmesh->SetNumVertices(n);
      AddGeometry(&print, pmesh->Geometry(), true);
    }
    pmesh->Release();
  }
  mesh->Release();
  return print.Get();
}

// Every corpus file's load, adjacency and progressive mesh, then the large sphere's,
// as one fingerprint.
uint64_t EverythingOn(uint32_t threads) {
  SetSliceThreads(threads);
  Fingerprint all;
  for (const Expected& e : kExpected) {
    const Prints prints = Take(CorpusFile(e.file).string());
    all.Value(prints.load);
    all.Value(prints.pmesh);
  }
  all.Value(LargeSpherePrint());
  SetSliceThreads(0);
  return all.Get();
}

// The results do not depend on how many threads share the work: the pinned
// fingerprints of the files and the sphere's on one thread, as one.
TEST(CorpusOnThreads, EveryThreadCountGivesTheOneFingerprint) {
  if (CorpusFile(kExpected[0].file).empty()) GTEST_SKIP() << "the .x corpus is absent";
  SetSliceThreads(1);
  const uint64_t sphere = LargeSpherePrint();
  Fingerprint expected;
  for (const Expected& e : kExpected) {
    expected.Value(e.load);
    expected.Value(e.pmesh);
  }
  expected.Value(sphere);
  for (const uint32_t threads : {1u, 2u, 3u, 8u})
    EXPECT_EQ(EverythingOn(threads), expected.Get()) << threads << " threads";
}

}  // namespace
