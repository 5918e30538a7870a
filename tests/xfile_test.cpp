/*
 * Checks the .x model loader from the file's bytes to the finished mesh, and the layers beneath
 * it: the parser with its templates, the number store and scanner, and the MSZip unpacker. Model
 * tests write a small file as text or tokens, or take one from the corpus, pass it to LoadText,
 * LoadBytes or LoadFile and examine the Loaded that comes back, which owns the results. Parser
 * tests call ParseXFile with a template registry that carries declarations from one file to the
 * next. Tests that need the corpus are skipped where it is absent, and those that change the slice
 * thread count set it to 0 at their end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "d3dx/mesh/fvf_layout.h"
#include "d3dx/slices.h"
#include "d3dx/xfile/float_chars.h"
#include "d3dx/xfile/load.h"
#include "d3dx/xfile/mszip.h"
#include "d3dx/xfile/parser.h"
#include "d3dx/xfile/text_number.h"
#include "platform/d3dx_mesh.h"
#include "support/allocation_counter.h"
#include "support/self_copying_mszip.h"
#include "support/test_support.h"

namespace {

// A file that cannot be opened reads as an empty vector, without an error. Binary mode keeps the
// bytes as stored, so offsets used by the truncation and damage tests match the file.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything one load hands back, released at the end of the scope.
struct Loaded {
  // Starts as a failure, so a Loaded that no load has filled in is not Ok.
  HRESULT result = E_FAIL;
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD materialCount = 0;
  std::string reason;

  Loaded() = default;
  // The destructor releases three interfaces, so a copy would release them a second time.
  // Declaring these also leaves the type without a move, which is why the loading helpers return
  // it through a unique_ptr.
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  ~Loaded() {
    if (mesh) mesh->Release();
    if (adjacency) adjacency->Release();
    if (materials) materials->Release();
  }

  bool Ok() const { return SUCCEEDED(result) && mesh != nullptr; }
  // Makes no checks: call it only after a load that succeeded, with i below materialCount.
  const D3DXMATERIAL& Material(DWORD i) const {
    return static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer())[i];
  }
  // Reads one Vec3 at vertex * stride + offset. With FVF 0x112 a vertex is 12 bytes of position,
  // 12 of normal and 8 of texture coordinates, 32 in all, so the normal of vertex 2 starts at byte
  // 2 * 32 + 12 = 76. The index is widened to size_t before it is multiplied, and memcpy avoids
  // reading floats through a byte pointer.
  Vec3 Component(DWORD vertex, int offset) const {
    Vec3 v;
    std::memcpy(&v, mesh->vertexData.data() + size_t{vertex} * FvfStride(mesh->fvf) + offset, sizeof v);
    return v;
  }
  Vec3 Position(DWORD vertex) const { return Component(vertex, LayoutOf(mesh->fvf).position); }
  // Ask for a normal, colour or texture coordinate only if the mesh's FVF has one.
  Vec3 Normal(DWORD vertex) const { return Component(vertex, LayoutOf(mesh->fvf).normal); }
  D3DCOLOR Color(DWORD vertex) const {
    D3DCOLOR c;
    std::memcpy(&c, mesh->vertexData.data() + size_t{vertex} * FvfStride(mesh->fvf) + LayoutOf(mesh->fvf).diffuse, 4);
    return c;
  }
  std::vector<float> Uv(DWORD vertex) const {
    float uv[2];
    std::memcpy(uv, mesh->vertexData.data() + size_t{vertex} * FvfStride(mesh->fvf) + LayoutOf(mesh->fvf).texcoord, 8);
    return {uv[0], uv[1]};
  }
  // The three vertex indices of triangle f, in winding order. After a load the triangles are
  // sorted by attribute, so f need not be the face's place in the file.
  std::vector<uint32_t> Face(DWORD f) const {
    return {mesh->indices[f * 3], mesh->indices[f * 3 + 1], mesh->indices[f * 3 + 2]};
  }
};

// The size comes from the string and not from a terminator, so binary files with zero bytes inside
// pass through whole. This is the helper that fills in the reason.
std::unique_ptr<Loaded> LoadBytes(const std::string& bytes) {
  auto out = std::make_unique<Loaded>();
  out->result =
      D3DXLoadMeshFromXInMemory(bytes.data(), static_cast<DWORD>(bytes.size()), D3DXMESH_SYSTEMMEM, nullptr,
                                &out->adjacency, &out->materials, &out->materialCount, &out->mesh, &out->reason);
  return out;
}

// Puts the 16-byte text header in front, so the bodies in the tests begin with their first object
// or template.
std::unique_ptr<Loaded> LoadText(const std::string& body) { return LoadBytes("xof 0303txt 0032\n" + body); }

// Goes through the entry point that takes a file name. That call has no argument for a reason, so
// reason stays empty here even when the load fails.
std::unique_ptr<Loaded> LoadFile(const std::filesystem::path& path) {
  auto out = std::make_unique<Loaded>();
  out->result = D3DXLoadMeshFromX(path.string().c_str(), D3DXMESH_SYSTEMMEM, nullptr, &out->adjacency, &out->materials,
                                  &out->materialCount, &out->mesh);
  return out;
}

void ExpectNear(const Vec3& actual, const Vec3& expected, float eps = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

// GTEST_SKIP returns from the function it stands in, so this has to be a macro used directly in
// the test body; in a helper it would leave just the helper. Inside a loop it ends the whole test.
// The do-while makes it a single statement that is safe after an if.
#define REQUIRE_CORPUS(path)                                       \
  do {                                                             \
    if ((path).empty()) GTEST_SKIP() << "the .x corpus is absent"; \
  } while (false)

// The smallest model that loads: three vertices and one face, with no header, normals or
// materials. Tests also put it before or inside other text, and one refers to it by its name, tri.
const char kTriangle[] = R"(
Mesh tri {
 3;
 0.0;0.0;0.0;,
 1.0;0.0;0.0;,
 0.0;1.0;0.0;;
 1;
 3;0,1,2;;
})";

// ---------------------------------------------------------------------------
// The corpus

TEST(XFileCorpus, TheThreeEncodingsOfTheCubeGiveIdenticalMeshes) {
  const auto text = CorpusFile("assimp/test/models/X/test_cube_text.x");
  REQUIRE_CORPUS(text);
  // The text file is the reference; the binary and the compressed one are compared with it.
  auto reference = LoadFile(text);
  ASSERT_TRUE(reference->Ok());
  for (const char* other : {"assimp/test/models/X/test_cube_binary.x", "assimp/test/models/X/test_cube_compressed.x"}) {
    SCOPED_TRACE(other);
    auto loaded = LoadFile(CorpusFile(other));
    ASSERT_TRUE(loaded->Ok());
    EXPECT_EQ(loaded->mesh->fvf, reference->mesh->fvf);
    EXPECT_EQ(loaded->mesh->vertexData, reference->mesh->vertexData);
    EXPECT_EQ(loaded->mesh->indices, reference->mesh->indices);
    EXPECT_EQ(loaded->mesh->attributes, reference->mesh->attributes);
    ASSERT_EQ(loaded->materialCount, reference->materialCount);
    // The text file writes material colours to six decimals, the others keep all
    // bits of the float; vertex data agree to the bit.
    for (DWORD i = 0; i < loaded->materialCount; ++i) {
      // Views the material as a flat row of floats, four colours of four and the power, 17 in all,
      // so one loop compares every component.
      const auto* a = reinterpret_cast<const float*>(&loaded->Material(i).MatD3D);
      const auto* b = reinterpret_cast<const float*>(&reference->Material(i).MatD3D);
      for (size_t k = 0; k < sizeof(D3DMATERIAL8) / sizeof(float); ++k) EXPECT_NEAR(a[k], b[k], 1e-6f) << k;
      // Compares only whether a texture is named, not what the name is.
      EXPECT_EQ(loaded->Material(i).pTextureFilename == nullptr, reference->Material(i).pTextureFilename == nullptr);
    }
    EXPECT_EQ(loaded->adjacency->GetBufferSize(), reference->adjacency->GetBufferSize());
  }
}

TEST(XFileCorpus, TheCubeIsPlacedByItsFramesAndKeepsItsMaterial) {
  const auto text = CorpusFile("assimp/test/models/X/test_cube_text.x");
  REQUIRE_CORPUS(text);
  auto loaded = LoadFile(text);
  ASSERT_TRUE(loaded->Ok());
  // The root frame swaps y and z: vertex 0 (-1, -1, 1) lands at (-1, 1, -1), its normal (0, -1, 0) at (0, 0, -1).
  ExpectNear(loaded->Position(0), {-1, 1, -1});
  ExpectNear(loaded->Normal(0), {0, 0, -1});
  ASSERT_EQ(loaded->materialCount, 1u);
  const D3DMATERIAL8& m = loaded->Material(0).MatD3D;
  // A frame moves positions and normals but leaves the material's numbers as they are in the file.
  EXPECT_FLOAT_EQ(m.Diffuse.r, 0.639216f);
  EXPECT_FLOAT_EQ(m.Diffuse.a, 1.0f);
  EXPECT_FLOAT_EQ(m.Power, 96.078430f);
  EXPECT_FLOAT_EQ(m.Specular.g, 0.498039f);
  // A .x Material holds diffuse, power, specular and emissive values but no ambient colour, so
  // ambient comes out as zero, its alpha included.
  EXPECT_EQ(m.Ambient.r, 0.0f);
  EXPECT_EQ(m.Ambient.a, 0.0f);
}

struct CorpusCase {
  const char* file;
  DWORD vertices;
  DWORD faces;
  DWORD materials;
  // The vertex format as D3D flag bits: position 0x002, normal 0x010, diffuse colour 0x040, one
  // texture coordinate set 0x100. So 0x152 has all four, and 0x112 lacks the colour.
  DWORD fvf;
};

// Vertices are the declared counts: in every corpus file a vertex's corners
// all carry the same normal (lobby_skybox.x reaches equal normals through
// different indices), so nothing is duplicated. Faces are the triangles after
// fanning; materials are those the material lists name, or the one default.
const CorpusCase kCorpus[] = {
    {"assimp/test/models/X/test_cube_text.x", 24, 12, 1, 0x112},
    {"assimp/test/models/X/test_cube_binary.x", 24, 12, 1, 0x112},
    {"assimp/test/models/X/test_cube_compressed.x", 24, 12, 1, 0x112},
    {"assimp/test/models/X/test.x", 24, 12, 1, 0x112},
    {"assimp/test/models/X/kwxport_test_cubewithvcolors.x", 24, 12, 3, 0x152},
    {"assimp/test/models/X/fromtruespace_bin32.x", 4132, 6656, 1, 0x112},
    {"assimp/test/models/X/Testwuson.X", 3205, 3732, 1, 0x112},
    {"dxsdk-legacy/Media/Tiny/tiny.x", 4432, 6841, 1, 0x112},
    {"dxsdk-legacy/Media/Tiger/tiger.x", 303, 602, 1, 0x102},
    {"dxsdk-legacy/Media/Lobby/lobby_skybox.x", 24, 12, 6, 0x112},
    {"dxsdk-legacy/Media/misc/Cube.x", 24, 12, 1, 0x042},
    {"dxsdk-legacy/Media/misc/ball.x", 672, 224, 1, 0x112},
    {"dxsdk-legacy/Media/misc/sphere.x", 2307, 4512, 1, 0x112},
    {"dxsdk-legacy/Media/misc/knot.x", 23232, 46464, 1, 0x002},
    {"dxsdk-legacy/Media/Dwarf/DwarfWithEffectInstance.x", 15806, 5270, 9, 0x112},
    {"dxsdk-legacy/Media/PRT Demo/cube_on_plane.x", 598, 1073, 2, 0x112},
    {"dxsdk-legacy/Media/misc/skullocc.x", 31076, 60339, 1, 0x002},
    {"dxsdk-legacy/Direct3D/EffectParam/car2.x", 141009, 47003, 5, 0x112},
    {"dxsdk-legacy/Direct3D/HDRCubeMap/room.x", 34, 24, 3, 0x112},
    {"dxsdk-legacy/Media/UI/arrow.x", 156, 152, 2, 0x012},
    {"wine-d3dxof-tests/mesh_complex_txt64.x", 4, 3, 1, 0x002},
};

class CorpusModel : public testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusModel, LoadsWithTheExpectedCounts) {
  const CorpusCase& c = GetParam();
  const auto path = CorpusFile(c.file);
  REQUIRE_CORPUS(path);
  auto loaded = LoadFile(path);
  ASSERT_TRUE(loaded->Ok());
  EXPECT_EQ(loaded->mesh->GetNumVertices(), c.vertices);
  EXPECT_EQ(loaded->mesh->GetNumFaces(), c.faces);
  EXPECT_EQ(loaded->materialCount, c.materials);
  EXPECT_EQ(loaded->mesh->GetFVF(), c.fvf);
  // Adjacency is one DWORD for each edge of each triangle: 12 faces give 12 * 3 * 4 = 144 bytes.
  EXPECT_EQ(loaded->adjacency->GetBufferSize(), c.faces * 3 * sizeof(DWORD));
  // The size covers the D3DXMATERIAL records alone, also for files whose materials name a texture,
  // so the names must not be counted in it.
  ASSERT_EQ(loaded->materials->GetBufferSize(), c.materials * sizeof(D3DXMATERIAL));
  for (uint32_t index : loaded->mesh->indices) ASSERT_LT(index, c.vertices);
  // Carries the last attribute seen; the sequence may stay level or rise, but never fall.
  DWORD previous = 0;
  for (DWORD a : loaded->mesh->attributes) {
    ASSERT_LT(a, c.materials);
    ASSERT_GE(a, previous) << "faces are sorted by attribute";
    previous = a;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusModel, testing::ValuesIn(kCorpus),
                         [](const testing::TestParamInfo<CorpusCase>& info) { return TestNameFrom(info.param.file); });

TEST(XFileCorpus, TextureNamesAreKeptAsWritten) {
  struct Case {
    const char* file;
    DWORD material;
    const char* texture;  // null: none
  };
  // Each doubled pair in these literals is two backslashes in the name. The loader hands back
  // both, as the file has them, and does not treat the first as an escape.
  const Case cases[] = {
      {"assimp/test/models/X/test.x", 0, ".\\\\test.png"},
      {"dxsdk-legacy/Media/misc/sphere.x", 0, "earth\\\\earth.bmp"},
      {"dxsdk-legacy/Media/Tiger/tiger.x", 0, "tiger.bmp"},
      {"assimp/test/models/X/kwxport_test_cubewithvcolors.x", 1,
       "C:\\\\code\\\\sourceforge\\\\kwxport\\\\trunkMerged\\\\test\\\\data\\\\top.tga"},
      {"dxsdk-legacy/Media/misc/knot.x", 0, nullptr},
      {"dxsdk-legacy/Media/misc/ball.x", 0, "ball.dds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto path = CorpusFile(c.file);
    REQUIRE_CORPUS(path);
    auto loaded = LoadFile(path);
    ASSERT_TRUE(loaded->Ok());
    const char* name = loaded->Material(c.material).pTextureFilename;
    if (c.texture == nullptr) {
      EXPECT_EQ(name, nullptr);
    } else {
      ASSERT_NE(name, nullptr);
      EXPECT_STREQ(name, c.texture);
    }
  }
}

TEST(XFileCorpus, MalformedAndMeshlessFilesFail) {
  // Not all of these are malformed. The two empty files parse, as kVerdicts shows, and fail here
  // because a model without a mesh is an error.
  for (const char* file : {"assimp/test/models/invalid/empty.x", "assimp/test/models/X/malformed_vertex_count.x",
                           "dxsdk-legacy/Direct3D/StateManager/Media/scene.x", "wine-d3dxof-tests/bad_type_cmp.x",
                           "wine-d3dxof-tests/bad_version_0102.x", "wine-d3dxof-tests/parse_error_no_newline.x",
                           "wine-d3dxof-tests/buffer_multi_commas_txt64.x", "wine-d3dxof-tests/empty_txt64.x",
                           "wine-d3dxof-tests/empty_tzip64.x", "wine-d3dxof-tests/object_header_txt64.x"}) {
    SCOPED_TRACE(file);
    const auto path = CorpusFile(file);
    REQUIRE_CORPUS(path);
    auto loaded = LoadFile(path);
    EXPECT_TRUE(FAILED(loaded->result));
    // A failed load must leave the outputs null and the count at zero, so a caller never has
    // something to release after an error.
    EXPECT_EQ(loaded->mesh, nullptr);
    EXPECT_EQ(loaded->materials, nullptr);
    EXPECT_EQ(loaded->adjacency, nullptr);
    EXPECT_EQ(loaded->materialCount, 0u);
  }
}

// The count alone condemns it: 178 956 970 vertices cannot fit in 55 bytes.
TEST(XFileCorpus, AnImpossibleVertexCountFailsAtTheCount) {
  const auto path = CorpusFile("assimp/test/models/X/malformed_vertex_count.x");
  REQUIRE_CORPUS(path);
  const std::vector<uint8_t> bytes = ReadBytes(path);
  // Loaded from memory and not by name, because the check below needs the reason.
  auto loaded = LoadBytes(std::string(bytes.begin(), bytes.end()));
  EXPECT_TRUE(FAILED(loaded->result));
  EXPECT_NE(loaded->reason.find("too large"), std::string::npos) << loaded->reason;
}

// Every proper prefix of a good file lacks its end and must fail, cleanly.
TEST(XFileCorpus, EveryTruncationOfTheCubeFails) {
  for (const char* file : {"assimp/test/models/X/test_cube_text.x", "assimp/test/models/X/test_cube_binary.x",
                           "assimp/test/models/X/test_cube_compressed.x"}) {
    SCOPED_TRACE(file);
    const auto path = CorpusFile(file);
    REQUIRE_CORPUS(path);
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // White space after the last object is not part of the model: a prefix that lacks just the
    // final newline is still complete and would load. It is therefore left out of the lengths
    // tried.
    size_t significant = bytes.size();
    while (significant > 0 && std::isspace(bytes[significant - 1])) --significant;
    // Begins at length 0, so an empty input is covered as well.
    for (size_t length = 0; length < significant; ++length) {
      auto loaded = LoadBytes(std::string(bytes.begin(), bytes.begin() + length));
      ASSERT_TRUE(FAILED(loaded->result)) << "prefix of " << length << " bytes";
      ASSERT_EQ(loaded->mesh, nullptr);
    }
  }
}

// Any byte of a binary or compressed file may be damaged: the load answers, whatever it answers.
TEST(XFileCorpus, DamagedBytesNeverBreakTheLoader) {
  for (const char* file : {"assimp/test/models/X/test_cube_binary.x", "assimp/test/models/X/test_cube_compressed.x"}) {
    SCOPED_TRACE(file);
    const auto path = CorpusFile(file);
    REQUIRE_CORPUS(path);
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // Starts after the 16-byte header, so the damaged file is still read as the format it claims
    // to be.
    for (size_t at = 16; at < bytes.size(); ++at) {
      // All bits off, all bits on, and the lowest bit flipped. The last makes near misses: in a
      // binary file it turns the open token 10 into the close token 11.
      for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, static_cast<uint8_t>(bytes[at] ^ 0x01)}) {
        std::string damaged(bytes.begin(), bytes.end());
        damaged[at] = static_cast<char>(value);
        auto loaded = LoadBytes(damaged);
        // A changed coordinate can still make a good model, so success is accepted. What must hold
        // then is that no index or attribute points outside its table, since code that draws the
        // mesh relies on that.
        if (loaded->Ok()) {
          const DWORD vertices = loaded->mesh->GetNumVertices();
          for (uint32_t index : loaded->mesh->indices) ASSERT_LT(index, vertices);
          for (DWORD a : loaded->mesh->attributes) ASSERT_LT(a, loaded->materialCount);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Parse verdicts of the small format vectors, some read after a template file

struct VerdictCase {
  const char* file;
  const char* templatesFirst;  // read with the same registry before `file`; may be null
  bool parses;
};

// The verdict is about syntax alone: a file with no objects parses. A file that needs a template
// declared elsewhere is listed with the file that declares it.
const VerdictCase kVerdicts[] = {
    {"template_header_txt64.x", nullptr, true},
    {"compressed_template_tzip64.x", nullptr, true},
    {"object_header_txt64.x", "template_header_txt64.x", true},
    {"empty_txt64.x", nullptr, true},
    {"empty_bin64.x", nullptr, true},
    {"empty_tzip64.x", nullptr, true},
    {"bad_type_cmp.x", nullptr, false},
    {"bad_version_0102.x", nullptr, false},
    {"parse_error_no_newline.x", nullptr, false},
    {"template_buffer_txt64.x", nullptr, true},
    {"buffer_multi_semicolons_txt64.x", "template_buffer_txt64.x", true},
    {"buffer_multi_commas_txt64.x", "template_buffer_txt64.x", false},
    {"buffer_no_ending_separator_txt64.x", "template_buffer_txt64.x", false},
    {"buffer_mixed_integer_list_bin64.x", "template_buffer_txt64.x", true},
    {"template_filename_txt64.x", nullptr, true},
    {"string_with_separator_txt64.x", "template_filename_txt64.x", true},
    {"mesh_complex_txt64.x", nullptr, true},
};

// The registry is both input and output: templates the file declares are added to it and serve the
// next file read with it. The XFile is filled afresh, so a reused one holds the objects of the
// last file parsed.
bool ParseCorpus(const char* file, XTemplateRegistry* templates, XFile* out, std::string* reason) {
  const std::vector<uint8_t> bytes = ReadBytes(CorpusFile(std::string("wine-d3dxof-tests/") + file));
  return ParseXFile(bytes.data(), bytes.size(), templates, out, reason);
}

class FormatVector : public testing::TestWithParam<VerdictCase> {};

TEST_P(FormatVector, GivesTheVerdict) {
  const VerdictCase& c = GetParam();
  REQUIRE_CORPUS(CorpusFile(std::string("wine-d3dxof-tests/") + c.file));
  // A registry for each case, so that templates from one vector cannot make another one parse.
  XTemplateRegistry templates = XTemplateRegistry::Standard();
  XFile file;
  std::string reason;
  if (c.templatesFirst) {
    ASSERT_TRUE(ParseCorpus(c.templatesFirst, &templates, &file, &reason)) << reason;
  }
  EXPECT_EQ(ParseCorpus(c.file, &templates, &file, &reason), c.parses) << reason;
  if (!c.parses) {
    // A refusal has to say why.
    EXPECT_FALSE(reason.empty());
  }
}

// A file read after its templates is named after both.
INSTANTIATE_TEST_SUITE_P(Wine, FormatVector, testing::ValuesIn(kVerdicts),
                         [](const testing::TestParamInfo<VerdictCase>& info) {
                           const std::string file = info.param.file;
                           return TestNameFrom(info.param.templatesFirst ? file + "_after_" + info.param.templatesFirst
                                                                         : file);
                         });

TEST(FormatVectors, ValuesComeOutAsWritten) {
  REQUIRE_CORPUS(CorpusFile("wine-d3dxof-tests/template_buffer_txt64.x"));
  std::string reason;
  {
    // Each block below begins with a new registry and file, for the same independence between
    // formats.
    XTemplateRegistry templates = XTemplateRegistry::Standard();
    XFile file;
    ASSERT_TRUE(ParseCorpus("template_buffer_txt64.x", &templates, &file, &reason));
    EXPECT_EQ(file.templatesDeclared, 1u);
    const XTemplate* buffer = templates.Find("buffer");
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->members.size(), 3u);
    ASSERT_EQ(buffer->members[1].dimensions.size(), 1u);
    // The length of the array comes from member 0, the count that is declared ahead of it.
    EXPECT_EQ(buffer->members[1].dimensions[0].member, 0);
    for (const char* file_name : {"buffer_multi_semicolons_txt64.x", "buffer_mixed_integer_list_bin64.x"}) {
      SCOPED_TRACE(file_name);
      ASSERT_TRUE(ParseCorpus(file_name, &templates, &file, &reason)) << reason;
      ASSERT_EQ(file.objects.size(), 1u);
      // An object's values are kept as one flat row in file order: the count 3, the three array
      // elements 0, 1 and 2, then the last member, 5. The text file and the binary file must
      // flatten to the same row.
      EXPECT_EQ(file.objects[0]->numbers.Values(), (std::vector<double>{3, 0, 1, 2, 5}));
    }
  }
  {
    XTemplateRegistry templates = XTemplateRegistry::Standard();
    XFile file;
    ASSERT_TRUE(ParseCorpus("template_filename_txt64.x", &templates, &file, &reason));
    ASSERT_TRUE(ParseCorpus("string_with_separator_txt64.x", &templates, &file, &reason));
    ASSERT_EQ(file.objects.size(), 1u);
    // Inside quotes a semicolon is part of the string and does not end it.
    EXPECT_EQ(file.objects[0]->strings, (std::vector<std::string>{"foo;bar"}));
  }
  {
    XTemplateRegistry templates = XTemplateRegistry::Standard();
    XFile file;
    ASSERT_TRUE(ParseCorpus("object_header_txt64.x", &templates, &file, &reason));
    ASSERT_EQ(file.objects.size(), 1u);
    EXPECT_EQ(file.objects[0]->templateName, "Header");
    EXPECT_EQ(file.objects[0]->name, "Object");
    EXPECT_EQ(file.objects[0]->numbers.Values(), (std::vector<double>{1, 2, 3}));
  }
  {
    XTemplateRegistry templates = XTemplateRegistry::Standard();
    XFile file;
    ASSERT_TRUE(ParseCorpus("mesh_complex_txt64.x", &templates, &file, &reason));
    ASSERT_EQ(file.objects.size(), 1u);
    const XDataObject& mesh = *file.objects[0];
    // The vertex count, 4 vertices of 3 coordinates, the face count, and 3 faces that each hold a
    // corner count and 3 indices: 1 + 12 + 1 + 12 = 26.
    EXPECT_EQ(mesh.numbers.Size(), 1u + 12 + 1 + 3 * 4);
    ASSERT_EQ(mesh.children.size(), 1u);
    // A child written in place has its object here, so its template name can be read straight from
    // it.
    ASSERT_NE(mesh.children[0].object, nullptr);
    EXPECT_EQ(mesh.children[0].object->templateName, "Vector");
  }
  {
    XTemplateRegistry packed = XTemplateRegistry::Standard();
    XFile file;
    ASSERT_TRUE(ParseCorpus("compressed_template_tzip64.x", &packed, &file, &reason));
    EXPECT_EQ(file.templatesDeclared, 1u);
    const XTemplate* header = packed.Find("Header");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->members.size(), 3u);
  }
}

// ---------------------------------------------------------------------------
// Merging, on small files written here

TEST(XFileMerge, NestedFramesPlaceTheirMeshes) {
  // Outer turns +x onto +y and moves 10 along x; Inner moves 5 along y first.
  auto loaded = LoadText(R"(
Frame Outer {
 FrameTransformMatrix { 0.0,1.0,0.0,0.0, -1.0,0.0,0.0,0.0, 0.0,0.0,1.0,0.0, 10.0,0.0,0.0,1.0;; }
 Frame Inner {
  FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,5.0,0.0,1.0;; }
  Mesh inner {
   3; 1.0;0.0;0.0;, 0.0;0.0;0.0;, 0.0;0.0;1.0;;
   1; 3;0,1,2;;
   MeshNormals { 1; 1.0;0.0;0.0;; 1; 3;0,0,0;; }
  }
 }
 Mesh outer {
  3; 1.0;0.0;0.0;, 0.0;0.0;0.0;, 0.0;0.0;1.0;;
  1; 3;0,1,2;;
  MeshNormals { 1; 1.0;0.0;0.0;; 1; 3;0,0,0;; }
 }
}
Mesh loose {
 3; 1.0;0.0;0.0;, 0.0;0.0;0.0;, 0.0;0.0;1.0;;
 1; 3;0,1,2;;
 MeshNormals { 1; 1.0;0.0;0.0;; 1; 3;0,0,0;; }
})");
  ASSERT_TRUE(loaded->Ok()) << loaded->reason;
  ASSERT_EQ(loaded->mesh->GetNumVertices(), 9u);
  // Vertex (1, 0, 0) of the inner mesh moves to (1, 5, 0), turns to (-5, 1, 0) and then moves to
  // (5, 1, 0). Applying the outer frame first would give another point.
  ExpectNear(loaded->Position(0), {5, 1, 0});
  ExpectNear(loaded->Position(1), {5, 0, 0});
  ExpectNear(loaded->Position(2), {5, 0, 1});
  // A normal is a direction: it takes the turn but neither of the moves.
  ExpectNear(loaded->Normal(0), {0, 1, 0});
  // The outer mesh skips the inner move: (1, 0, 0) turns to (0, 1, 0) and moves to (10, 1, 0). Its
  // vertices start at 3 because the inner mesh comes first in the file.
  ExpectNear(loaded->Position(3), {10, 1, 0});
  ExpectNear(loaded->Normal(3), {0, 1, 0});
  // The mesh outside any frame keeps its coordinates, so the matrices of a frame that has closed
  // must no longer apply.
  ExpectNear(loaded->Position(6), {1, 0, 0});
  ExpectNear(loaded->Normal(6), {1, 0, 0});
}

TEST(XFileMerge, NormalsFollowTheInverseTransposeAndStayUnitLength) {
  auto loaded = LoadText(R"(
Frame Stretched {
 FrameTransformMatrix { 2.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }
 Mesh {
  3; 1.0;1.0;0.0;, 0.0;0.0;0.0;, 0.0;0.0;1.0;;
  1; 3;0,1,2;;
  MeshNormals { 1; 0.6;0.8;0.0;; 1; 3;0,0,0;; }
 }
})");
  ASSERT_TRUE(loaded->Ok()) << loaded->reason;
  // Positions take the matrix as it is, x doubled. Treating the normal the same way would tilt it
  // off the surface, because stretching a surface along x makes its normals lean away from x.
  ExpectNear(loaded->Position(0), {2, 1, 0});
  // (0.6, 0.8, 0) scaled by (1/2, 1, 1) is (0.3, 0.8, 0), then normalised.
  const float length = std::sqrt(0.3f * 0.3f + 0.8f * 0.8f);
  ExpectNear(loaded->Normal(0), {0.3f / length, 0.8f / length, 0});
}

TEST(XFileMerge, TwoMeshesOffsetIndicesAndAttributes) {
  auto loaded = LoadText(R"(
Mesh first {
 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;
 1; 3;0,1,2;;
 MeshMaterialList { 1; 1; 0;; Material { 1.0;0.0;0.0;1.0;; 5.0; 0.1;0.2;0.3;; 0.4;0.5;0.6;; } }
}
Mesh second {
 4; 0.0;0.0;1.0;, 1.0;0.0;1.0;, 1.0;1.0;1.0;, 0.0;1.0;1.0;;
 2; 3;0,1,2;, 3;0,2,3;;
 MeshMaterialList {
  2; 2; 1, 0;;
  Material { 0.0;1.0;0.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
  Material { 0.0;0.0;1.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
 }
})");
  ASSERT_TRUE(loaded->Ok()) << loaded->reason;
  EXPECT_EQ(loaded->mesh->GetNumVertices(), 7u);
  // The second mesh is shifted by what the first one brought: vertex indices by 3 and material
  // numbers by 1. Its list gives its faces the materials 1 and 0, which become 2 and 1.
  ASSERT_EQ(loaded->materialCount, 3u);
  EXPECT_EQ(loaded->Material(0).MatD3D.Diffuse.r, 1.0f);
  EXPECT_EQ(loaded->Material(1).MatD3D.Diffuse.g, 1.0f);
  EXPECT_EQ(loaded->Material(2).MatD3D.Diffuse.b, 1.0f);
  // Sorted by attribute: the first mesh's face, the second's second face (material 1), its first (material 2).
  ASSERT_EQ(loaded->mesh->GetNumFaces(), 3u);
  EXPECT_EQ(loaded->mesh->attributes, (std::vector<DWORD>{0, 1, 2}));
  EXPECT_EQ(loaded->Face(0), (std::vector<uint32_t>{0, 1, 2}));
  // This is the second face of the second mesh, 0,2,3 with 3 added. Its lower material number puts
  // it ahead of the face written before it.
  EXPECT_EQ(loaded->Face(1), (std::vector<uint32_t>{3, 5, 6}));
  EXPECT_EQ(loaded->Face(2), (std::vector<uint32_t>{3, 4, 5}));
  // One range for each attribute, since each of the three materials has a face.
  ASSERT_EQ(loaded->mesh->ranges.size(), 3u);
  EXPECT_EQ(loaded->mesh->ranges[2].AttribId, 2u);
}

// One triangle (0,0,0), (0,1,0), (x,1,0), with a material list when `material` is
// given: one material of that diffuse red.
std::string Triangle(float x, const char* material = nullptr) {
  std::string text = " Mesh {\n  3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, " + std::to_string(x) + ";1.0;0.0;;\n  1; 3;0,1,2;;\n";
  // Null leaves the material list out altogether, which is how a test asks for the default
  // material. Otherwise the text is pasted in as the red component, so it has to be a number as
  // the file would write it.
  if (material)
    text += std::string("  MeshMaterialList { 1; 1; 0;; Material { ") + material +
            ";0.0;0.0;1.0;; 5.0; 0.1;0.2;0.3;; 0.4;0.5;0.6;; } }\n";
  return text + " }\n";
}

// The move stands in the fourth row, since .x matrices act on row vectors. A mesh under it has the
// move added to each vertex.
std::string Translation(float x, float y, float z) {
  return " FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, " + std::to_string(x) + "," +
         std::to_string(y) + "," + std::to_string(z) + ",1.0;; }\n";
}

// A quarter turn about z: +x onto +y.
const char kQuarterTurn[] =
    " FrameTransformMatrix { 0.0,1.0,0.0,0.0, -1.0,0.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }\n";

// Declares a small data object that is neither frame nor mesh. Tests put it between meshes and
// matrices to show that it changes nothing about placement.
const char kNoteTemplate[] = "template Note { <0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0> DWORD n; }\n";

// A frame may hold several matrices between its children, and order in the file decides which of
// them a child gets.
TEST(XFileMerge, AFrameMatrixPlacesWhatFollowsItOnTopOfThoseBefore) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Vec3> corners;  // the third corner of each triangle, in file order
  };
  // In the second case the corner (1, 1, 0) moves to (11, 1, 0) and the quarter turn takes it to
  // (-1, 11, 0). In the third, the first child frame stands before the matrix and stays in place,
  // while the second turns its corner to (-1, 1, 0) and then rises by 2.
  const Case cases[] = {
      {"matrices between meshes add up",
       std::string(kNoteTemplate) + "Frame {\n Note { 1; }\n" + Triangle(1) + Translation(0, 0, 2) + " Note { 2; }\n" +
           Triangle(2) + Translation(0, 0, 3) + Triangle(3) + "}\n",
       {{1, 1, 0}, {2, 1, 2}, {3, 1, 5}}},
      // The later matrix acts first, as a child frame's would: the move along x is
      // turned onto y.
      {"a later matrix acts before the earlier ones",
       "Frame {\n" + std::string(kQuarterTurn) + Triangle(1) + Translation(10, 0, 0) + Triangle(1) + "}\n",
       {{-1, 1, 0}, {-1, 11, 0}}},
      {"child frames take the matrices before them",
       "Frame {\n Frame {" + Triangle(1) + "}\n" + Translation(0, 0, 2) + " Frame {\n" + kQuarterTurn + Triangle(1) +
           " }\n}\n",
       {{1, 1, 0}, {-1, 1, 2}}},
      {"one matrix first places every mesh",
       "Frame {\n" + Translation(0, 0, 2) + Triangle(1) + " Frame {" + Triangle(2) + "}\n}\n" + Triangle(3),
       {{1, 1, 2}, {2, 1, 2}, {3, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto loaded = LoadText(c.text);
    ASSERT_TRUE(loaded->Ok()) << loaded->reason;
    ASSERT_EQ(loaded->mesh->GetNumVertices(), 3 * c.corners.size());
    for (DWORD m = 0; m < c.corners.size(); ++m) {
      // The triangle's first corner starts at the origin, so its z shows the move alone and must
      // agree with that of the third corner.
      const Vec3 origin = loaded->Position(3 * m);
      ExpectNear(loaded->Position(3 * m + 2), c.corners[m]);
      EXPECT_NEAR(origin.z, c.corners[m].z, 1e-5f);
    }
  }
}

TEST(XFileMerge, MeshesWithoutMaterialsShareOneGreyDefault) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<float> reds;         // the diffuse red of each material: 0.5 is the default
    // Each triangle has three vertices of its own, so 0, 3, 6 and 9 name the triangles in file
    // order, and this list shows where sorting put them.
    std::vector<DWORD> firstCorner;  // per face after sorting by attribute: its first vertex
    std::vector<DWORD> attributes;
  };
  // Stands at the top level and in no mesh's list, so it must not appear among the loaded
  // materials.
  const std::string unused = "Material Unused { 0.0;1.0;0.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n";
  // In the second case triangles 1 and 3 share the default as material 0 and triangles 2 and 4
  // bring materials 1 and 2. Sorting by attribute keeps file order within one material, so the
  // first vertices read 0, 6, 3, 9.
  const Case cases[] = {
      {"three meshes and a material no mesh names",
       std::string(kNoteTemplate) + unused + "Frame {\n Note { 1; }\n" + Triangle(1) + Translation(0, 0, 2) +
           Triangle(2) + Translation(0, 0, 3) + Triangle(3) + "}\n",
       {0.5f},
       {0, 3, 6},
       {0, 0, 0}},
      {"the default stands where the first mesh without materials does",
       Triangle(1) + Triangle(2, "1.0") + Triangle(3) + Triangle(4, "0.25"),
       {0.5f, 1.0f, 0.25f},
       {0, 6, 3, 9},
       {0, 0, 1, 2}},
      {"after a mesh with materials",
       Triangle(1, "1.0") + Triangle(2) + Triangle(3),
       {1.0f, 0.5f},
       {0, 3, 6},
       {0, 1, 1}},
      {"an empty material list takes the default too",
       " Mesh {\n  3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;1.0;0.0;;\n  1; 3;0,1,2;;\n  MeshMaterialList { 0; 0;; }\n }\n" +
           Triangle(2, "1.0") + Triangle(3),
       {0.5f, 1.0f},
       {0, 6, 3},
       {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto loaded = LoadText(c.text);
    ASSERT_TRUE(loaded->Ok()) << loaded->reason;
    ASSERT_EQ(loaded->materialCount, c.reds.size());
    for (DWORD i = 0; i < c.reds.size(); ++i) {
      const D3DXMATERIAL& m = loaded->Material(i);
      EXPECT_EQ(m.MatD3D.Diffuse.r, c.reds[i]);
      // The value 0.5 marks the default, so no material written by a case may use that red. Exact
      // comparison is fine because 0.25, 0.5 and 1.0 have exact floats.
      if (c.reds[i] == 0.5f) {
        EXPECT_EQ(m.MatD3D.Diffuse.g, 0.5f);
        EXPECT_EQ(m.MatD3D.Diffuse.b, 0.5f);
        EXPECT_EQ(m.MatD3D.Diffuse.a, 0.0f);
        EXPECT_EQ(m.MatD3D.Power, 0.0f);
        EXPECT_EQ(m.pTextureFilename, nullptr);
      } else {
        // The material that Triangle writes has these values, and they must not be mixed up with
        // the default's.
        EXPECT_EQ(m.MatD3D.Power, 5.0f);
        EXPECT_EQ(m.MatD3D.Specular.r, 0.1f);
        EXPECT_EQ(m.MatD3D.Emissive.g, 0.5f);
        EXPECT_EQ(m.MatD3D.Ambient.r, 0.0f);
      }
    }
    EXPECT_EQ(loaded->mesh->attributes, c.attributes);
    ASSERT_EQ(loaded->mesh->GetNumFaces(), c.firstCorner.size());
    for (DWORD f = 0; f < c.firstCorner.size(); ++f) EXPECT_EQ(loaded->Face(f)[0], c.firstCorner[f]);
    // One range per material, as each material in these cases has at least one face.
    EXPECT_EQ(loaded->mesh->ranges.size(), c.reds.size());
  }
}

// The eight corners of the unit cube, corner v at (v & 1, v >> 1 & 1, v >> 2 & 1), and
// its six sides as quads wound the same way seen from outside.
const char kCubeCorners[] =
    "8; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;1.0;0.0;, 0.0;0.0;1.0;, 1.0;0.0;1.0;, 0.0;1.0;1.0;, "
    "1.0;1.0;1.0;;\n";
// The text ends after the last face and without the separator that closes the list, which the case
// adds. With this winding, neighbouring sides run along their shared edge in opposite ways: the
// first side closes with 1 to 0, and the third starts with 0 to 1.
const char kCubeSides[] = "4;0,2,3,1;, 4;4,5,7,6;, 4;0,1,5,4;, 4;2,6,7,3;, 4;0,4,6,2;, 4;1,3,7,5;";

TEST(XFileLoad, FacesAreAdjacentOnlyAcrossAnEdgeTheyRunAlongOppositeWays) {
  // The value D3DX uses in adjacency data for an edge without a neighbour.
  const DWORD none = 0xFFFFFFFFu;
  struct Case {
    const char* name;
    std::string mesh;             // the vertices and faces of one mesh
    std::vector<DWORD> expected;  // three per face; empty: each neighbour is checked below
    size_t borders = 0;           // then: the edges without a neighbour, counted per face
  };
  // Four corners for two triangles that meet on the edge between vertices 1 and 2.
  const std::string square = "4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;1.0;0.0;;\n";
  // An edge 0-1 with fins out to these apexes, wound as given.
  const std::string fin = "6; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;-1.0;0.0;, 0.0;0.0;1.0;, 0.0;0.0;-1.0;;\n";
  // In the strip, face 0 runs along 1 to 2 and face 1 along 2 to 1, so each names the other at
  // that edge. With the second face flipped both run 1 to 2 and neither has a neighbour. Turning
  // one side of the cube cuts it off along four edges, and each edge is counted from both of its
  // faces, which makes 8.
  const Case cases[] = {
      {"a strip of two faces", square + "2; 3;0,1,2;, 3;2,1,3;;", {none, 1, none, 0, none, none}},
      {"a flipped face beside another", square + "2; 3;0,1,2;, 3;1,2,3;;", {none, none, none, none, none, none}},
      {"a closed cube", std::string(kCubeCorners) + "6; " + kCubeSides + ";", {}, 0},
      {"a cube with one side turned inside out",
       std::string(kCubeCorners) + "6; 4;0,1,3,2;, 4;4,5,7,6;, 4;0,1,5,4;, 4;2,6,7,3;, 4;0,4,6,2;, 4;1,3,7,5;;",
       {},
       8},
      // Around one edge the first face pairs with the first after it that runs the other way.
      {"three faces on an edge",
       fin + "3; 3;0,1,2;, 3;0,1,3;, 3;1,0,4;;",
       {2, none, none, none, none, none, 0, none, none}},
      {"four faces on an edge, two each way",
       fin + "4; 3;0,1,2;, 3;0,1,3;, 3;1,0,4;, 3;1,0,5;;",
       {2, none, none, 3, none, none, 0, none, none, 1, none, none}},
      {"three faces on an edge, all one way",
       fin + "3; 3;0,1,2;, 3;0,1,3;, 3;0,1,4;;",
       {none, none, none, none, none, none, none, none, none}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto loaded = LoadText("Mesh {\n" + c.mesh + "\n}\n");
    ASSERT_TRUE(loaded->Ok()) << loaded->reason;
    const DWORD faces = loaded->mesh->GetNumFaces();
    ASSERT_EQ(loaded->adjacency->GetBufferSize(), size_t{faces} * 3 * sizeof(DWORD));
    const auto* a = static_cast<const DWORD*>(loaded->adjacency->GetBufferPointer());
    const std::vector<DWORD> adjacency(a, a + size_t{faces} * 3);
    if (!c.expected.empty()) {
      EXPECT_EQ(adjacency, c.expected);
      continue;
    }
    // Each neighbour has the edge run the other way, and names this face back there.
    size_t borders = 0;
    // Used for the cubes, where listing 36 neighbours by hand would say less than the rule itself:
    // no neighbour is named from one side only.
    for (DWORD f = 0; f < faces; ++f)
      for (int k = 0; k < 3; ++k) {
        const DWORD g = adjacency[f * 3 + k];
        if (g == none) {
          ++borders;
          continue;
        }
        ASSERT_LT(g, faces);
        // Edge k of a face runs from corner k to corner k + 1, and edge 2 goes back to corner 0.
        const uint32_t from = loaded->Face(f)[k], to = loaded->Face(f)[(k + 1) % 3];
        bool back = false;
        for (int j = 0; j < 3; ++j)
          back |= loaded->Face(g)[j] == to && loaded->Face(g)[(j + 1) % 3] == from && adjacency[g * 3 + j] == f;
        EXPECT_TRUE(back) << "face " << f << " edge " << k;
      }
    EXPECT_EQ(borders, c.borders);
  }
}

// Room for triangles is made first; polygons with more corners than that room holds
// still come out whole, fanned from their first corner.
TEST(XFileMerge, PolygonsPastTheRoomForTrianglesAreFanned) {
  auto loaded = LoadText(R"(
Mesh polygons {
 6; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;, 0.0;2.0;0.0;, 1.0;2.0;0.0;;
 3; 4;0,1,2,3;, 5;0,1,2,3,4;, 4;1,2,4,5;;
})");
  ASSERT_TRUE(loaded->Ok()) << loaded->reason;
  // A polygon of n corners gives n - 2 triangles: 2 + 3 + 2 = 7.
  ASSERT_EQ(loaded->mesh->GetNumFaces(), 7u);
  const std::vector<std::vector<uint32_t>> expected = {{0, 1, 2}, {0, 2, 3}, {0, 1, 2}, {0, 2, 3},
                                                       {0, 3, 4}, {1, 2, 4}, {1, 4, 5}};
  for (uint32_t f = 0; f < 7; ++f) EXPECT_EQ(loaded->Face(f), expected[f]) << "triangle " << f;
}

// A .x mesh indexes positions and normals separately, but a vertex of the loaded mesh holds one of
// each. A position used with a second normal therefore needs a second vertex, and the faces have
// to be pointed at it.
TEST(XFileMerge, ACornerWithAnotherNormalGetsItsOwnVertex) {
  auto loaded = LoadText(R"(
Mesh quad {
 4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;;
 3; 3;0,1,2;, 3;0,2,3;, 3;0,1,3;;
 MeshNormals {
  3; 0.0;0.0;1.0;, 0.0;1.0;0.0;, 0.0;0.0;1.0;;
  3; 3;0,0,0;, 3;1,1,2;, 3;1,2,2;;
 }
 MeshTextureCoords { 4; 0.0;0.0;, 1.0;0.0;, 1.0;1.0;, 0.0;1.0;; }
})");
  ASSERT_TRUE(loaded->Ok()) << loaded->reason;
  // Corners 0 and 2 of the second face differ from their first normal: copies 4 and 5.
  // The third face reuses copy 4; normal 2 equals normal 0 by value, so vertex 1 and 3 keep theirs.
  ASSERT_EQ(loaded->mesh->GetNumVertices(), 6u);
  EXPECT_EQ(loaded->Face(0), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(loaded->Face(1), (std::vector<uint32_t>{4, 5, 3}));
  EXPECT_EQ(loaded->Face(2), (std::vector<uint32_t>{4, 1, 3}));
  ExpectNear(loaded->Position(4), {0, 0, 0});
  ExpectNear(loaded->Position(5), {1, 1, 0});
  ExpectNear(loaded->Normal(0), {0, 0, 1});
  ExpectNear(loaded->Normal(4), {0, 1, 0});
  ExpectNear(loaded->Normal(5), {0, 1, 0});
  ExpectNear(loaded->Normal(3), {0, 0, 1});
  // Copy 5 was made from vertex 2 and carries its texture coordinates along; only the normal
  // differs.
  EXPECT_EQ(loaded->Uv(5), (std::vector<float>{1.0f, 1.0f}));
}

// A copy is its vertex as the frame placed it, colour and all, with its own normal placed.
TEST(XFileMerge, ACopyUnderAFrameIsPlacedLikeItsVertex) {
  auto loaded = LoadText(R"(
Frame Stretched {
 FrameTransformMatrix { 2.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,3.0,0.0,1.0;; }
 Mesh {
  4; 1.0;1.0;0.0;, 0.0;0.0;0.0;, 0.0;0.0;1.0;, 1.0;0.0;1.0;;
  2; 3;0,1,2;, 3;0,2,3;;
  MeshNormals { 2; 0.6;0.8;0.0;, 0.8;0.0;0.6;; 2; 3;0,0,0;, 3;1,0,0;; }
  MeshVertexColors { 1; 0; 1.0;0.0;0.0;1.0;;; }
 }
})");
  ASSERT_TRUE(loaded->Ok()) << loaded->reason;
  ASSERT_EQ(loaded->mesh->GetNumVertices(), 5u);
  EXPECT_EQ(loaded->Face(1), (std::vector<uint32_t>{4, 2, 3}));
  ExpectNear(loaded->Position(0), {2, 4, 0});
  // The copy lies exactly where its vertex does: (1, 1, 0) becomes (2, 4, 0). Were the frame
  // applied to the copy again, it would land at (4, 7, 0).
  ExpectNear(loaded->Position(4), {2, 4, 0});
  EXPECT_EQ(loaded->Color(4), loaded->Color(0));
  // Colours are packed with alpha in the top byte, then red, green and blue, so opaque red reads
  // FFFF0000.
  EXPECT_EQ(loaded->Color(4), 0xFFFF0000u);
  // Normals scaled by (1/2, 1, 1), then normalised.
  const float length = std::sqrt(0.3f * 0.3f + 0.8f * 0.8f);
  ExpectNear(loaded->Normal(0), {0.3f / length, 0.8f / length, 0});
  // The copy's normal (0.8, 0, 0.6) becomes (0.4, 0, 0.6) before its length is brought back to 1.
  const float copyLength = std::sqrt(0.4f * 0.4f + 0.6f * 0.6f);
  ExpectNear(loaded->Normal(4), {0.4f / copyLength, 0, 0.6f / copyLength});
}

// Normals are compared by value, since a comparison of bytes would tell -0.0 from 0.0 and make
// copies that nothing needs.
TEST(XFileMerge, AVertexWithManyNormalsGetsOneCopyPerNormal) {
  // A fan around vertex 0 whose faces have the normals A, B, C and B again
  // (written with a negative zero, which is the same value).
  auto loaded = LoadText(R"(
Mesh fan {
 5; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, -1.0;0.0;0.0;, 0.0;-1.0;0.0;;
 4; 3;0,1,2;, 3;0,2,3;, 3;0,3,4;, 3;0,4,1;;
 MeshNormals {
  4; 0.0;0.0;1.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;, -0.0;1.0;0.0;;
  4; 3;0,0,0;, 3;1,1,1;, 3;2,2,2;, 3;3,3,3;;
 }
})");
  ASSERT_TRUE(loaded->Ok()) << loaded->reason;
  // Copies in the order corners need them: 5 = (0, B), 6 = (2, B), 7 = (0, C), 8 = (3, C), 9 = (4, B), 10 = (1, B).
  ASSERT_EQ(loaded->mesh->GetNumVertices(), 11u);
  EXPECT_EQ(loaded->Face(0), (std::vector<uint32_t>{0, 1, 2}));
  // A vertex keeps its number for the first normal it meets. Vertex 3 meets B first and stays 3,
  // while 0 and 2 already carry A and are copied.
  EXPECT_EQ(loaded->Face(1), (std::vector<uint32_t>{5, 6, 3}));
  EXPECT_EQ(loaded->Face(2), (std::vector<uint32_t>{7, 8, 4}));
  // The last face has normal B again, so the centre returns to copy 5, made two faces earlier. The
  // lookup must search all copies of a vertex, not just the latest.
  EXPECT_EQ(loaded->Face(3), (std::vector<uint32_t>{5, 9, 10}));
  ExpectNear(loaded->Normal(5), {0, 1, 0});
  ExpectNear(loaded->Normal(7), {1, 0, 0});
  ExpectNear(loaded->Position(10), {1, 0, 0});
}

// Twenty normals around one vertex, each on two faces: one copy per normal,
// however many normals a vertex has.
TEST(XFileMerge, AVertexWithTwentyNormalsGetsOneCopyPerNormal) {
  // Vertex 0 is the centre and 1 to 40 lie on a circle around it. Face i joins the centre to rim
  // vertices i + 1 and i + 2, and the last face wraps round to vertex 1.
  std::string text = "Mesh fan {\n 41; 0.0;0.0;0.0;";
  for (int i = 0; i < 40; ++i) {
    const double a = 2 * std::numbers::pi * i / 40;
    text += ", " + std::to_string(std::cos(a)) + ";" + std::to_string(std::sin(a)) + ";0.0;";
  }
  text += ";\n 40;";
  for (int i = 0; i < 40; ++i)
    text += " 3;0," + std::to_string(1 + i) + "," + std::to_string(1 + (i + 1) % 40) + ";" + (i < 39 ? "," : ";");
  text += "\n MeshNormals {\n  20;";
  // The normals (0, n, 1) differ in y, so no two of the twenty are equal.
  for (int n = 0; n < 20; ++n) text += " 0.0;" + std::to_string(n) + ".0;1.0;" + (n < 19 ? "," : ";");
  text += "\n  40;";
  for (int i = 0; i < 40; ++i) {
    // Faces i and i + 20 share a normal, while the two faces that meet at a rim vertex never do.
    const std::string n = std::to_string(i % 20);
    text += " 3;" + n + "," + n + "," + n + ";" + (i < 39 ? "," : ";");
  }
  text += "\n }\n}\n";
  auto loaded = LoadText(text);
  ASSERT_TRUE(loaded->Ok()) << loaded->reason;
  // 41 vertices, a copy of each rim vertex (its two faces differ) and 19 of the centre.
  EXPECT_EQ(loaded->mesh->GetNumVertices(), 41u + 40u + 19u);
  const std::vector<uint32_t>& indices = loaded->mesh->indices;
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    // The centre is the first corner of each face, so index 3 * i is the centre's vertex in face
    // i. Twenty faces later the same normal must lead back to the same copy.
    EXPECT_EQ(indices[3 * i], indices[3 * (i + 20)]);
    if (i > 0) {
      EXPECT_GT(indices[3 * i], indices[3 * (i - 1)]);  // copies numbered as first needed
    }
  }
}

TEST(XFileMerge, PolygonsAreFannedFromTheirFirstCorner) {
  std::string twenty = "Mesh ring {\n 20;\n";
  for (int i = 0; i < 20; ++i) {
    const double a = 2 * std::numbers::pi * i / 20;
    twenty += " " + std::to_string(std::cos(a)) + ";" + std::to_string(std::sin(a)) + ";0.0;" + (i < 19 ? "," : ";");
  }
  // Three faces with 2, 5 and 20 corners. Only the last two give triangles: 3 and 18.
  twenty += "\n 3; 2;0,1;, 5;0,1,2,3,4;, 20;";
  for (int i = 0; i < 20; ++i) twenty += std::to_string(i) + (i < 19 ? "," : ";;\n");
  // A different material for each face, so a face counted wrongly shows up as a shifted attribute.
  twenty += " MeshMaterialList { 3; 3; 0, 1, 2;;\n";
  for (int i = 0; i < 3; ++i) twenty += "  Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n";
  twenty += " }\n}";
  auto loaded = LoadText(twenty);
  ASSERT_TRUE(loaded->Ok()) << loaded->reason;
  // The two-corner face makes no triangle but keeps its place in the material list.
  ASSERT_EQ(loaded->mesh->GetNumFaces(), 3u + 18u);
  EXPECT_EQ(loaded->Face(0), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(loaded->Face(1), (std::vector<uint32_t>{0, 2, 3}));
  EXPECT_EQ(loaded->Face(2), (std::vector<uint32_t>{0, 3, 4}));
  // The triangles of the five-cornered face have attribute 1. They would have 0 if the two-corner
  // face were dropped before the materials were matched to faces.
  for (DWORD f = 0; f < 3; ++f) EXPECT_EQ(loaded->mesh->attributes[f], 1u);
  for (DWORD f = 0; f < 18; ++f) {
    EXPECT_EQ(loaded->Face(3 + f), (std::vector<uint32_t>{0, f + 1, f + 2}));
    EXPECT_EQ(loaded->mesh->attributes[3 + f], 2u);
  }
}

TEST(XFileMerge, MaterialsByReferenceAndOneIndexForAllFaces) {
  auto loaded = LoadText(R"(
Mesh pair {
 4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;;
 2; 3;0,1,2;, 3;0,2,3;;
 MeshMaterialList { 2; 1; 1;; { Plain } { Red } }
}
Material Red {
 1.0;0.0;0.0;1.0;; 8.0; 0.5;0.5;0.5;; 0.1;0.0;0.0;;
 TextureFileName { "red.png"; }
}
Material Plain { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; })");
  ASSERT_TRUE(loaded->Ok()) << loaded->reason;
  // Materials follow the order of the mesh's list, so Plain is 0 and Red is 1 although Red is
  // defined first. Both are defined after the mesh, so a reference may point forward in the file.
  // Plain counts even though no face uses it.
  ASSERT_EQ(loaded->materialCount, 2u);
  EXPECT_EQ(loaded->Material(0).pTextureFilename, nullptr);
  ASSERT_NE(loaded->Material(1).pTextureFilename, nullptr);
  EXPECT_STREQ(loaded->Material(1).pTextureFilename, "red.png");
  EXPECT_EQ(loaded->Material(1).MatD3D.Power, 8.0f);
  // The list gives a single index for two faces, and that index then holds for both.
  EXPECT_EQ(loaded->mesh->attributes, (std::vector<DWORD>{1, 1}));
}

TEST(XFileMerge, ColoursAndTextureCoordinatesBelongToPositions) {
  auto loaded = LoadText(R"(
Mesh {
 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;
 1; 3;0,1,2;;
 MeshTextureCoords { 3; 0.0;0.0;, 0.5;0.0;, 0.0;0.25;; }
 MeshVertexColors { 2; 0; 1.0;0.0;0.0;1.0;;, 2; 0.0;0.0;1.0;0.5;;; }
})");
  ASSERT_TRUE(loaded->Ok()) << loaded->reason;
  // The mesh has no MeshNormals, and the format has no normal flag.
  EXPECT_EQ(loaded->mesh->GetFVF(), D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  EXPECT_EQ(loaded->Color(0), 0xFFFF0000u);
  EXPECT_EQ(loaded->Color(1), 0xFFFFFFFFu);  // no colour given: white
  // Alpha 0.5 * 255 is 127.5 and is rounded up to 128, hex 80; blue 1.0 is FF.
  EXPECT_EQ(loaded->Color(2), 0x800000FFu);
  EXPECT_EQ(loaded->Uv(1), (std::vector<float>{0.5f, 0.0f}));
  EXPECT_EQ(loaded->Uv(2), (std::vector<float>{0.0f, 0.25f}));
}

TEST(XFileMerge, TemplatesCommentsAndUnknownObjectsAreReadOver) {
  auto loaded = LoadText(std::string(R"(
# a comment
template Unused { <01234567-89ab-cdef-0123-456789abcdef> DWORD n; array FLOAT f[n]; [...] }
// another comment
Unused { 2; 1.0, 2.0; }
KeyValuePair { "key"; "value"; }
AnimationSet { Animation { { tri } AnimationKey { 0; 1; 0; 3; 1.0, 2.0, 3.0;;; } } }
)") + kTriangle);
  // The text ahead of the mesh holds both comment styles, a template that is open to further
  // members, data made from it, and an animation that refers to tri before tri is defined. None of
  // it may add to the model or stop the load.
  ASSERT_TRUE(loaded->Ok()) << loaded->reason;
  EXPECT_EQ(loaded->mesh->GetNumFaces(), 1u);
}

TEST(XFileMerge, OutputsMayBeLeftOut) {
  const std::string file = std::string("xof 0303txt 0032\n") + kTriangle;
  ID3DXMesh* mesh = nullptr;
  // Adjacency, materials and their count are null pointers here, and the load still has to succeed
  // and give the mesh.
  ASSERT_EQ(D3DXLoadMeshFromXInMemory(file.data(), static_cast<DWORD>(file.size()), D3DXMESH_MANAGED, nullptr, nullptr,
                                      nullptr, nullptr, &mesh),
            S_OK);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetOptions(), D3DXMESH_MANAGED);
  mesh->Release();
  DWORD count = 0;
  // The reverse: no mesh is wanted, just the count.
  EXPECT_EQ(D3DXLoadMeshFromXInMemory(file.data(), static_cast<DWORD>(file.size()), D3DXMESH_MANAGED, nullptr, nullptr,
                                      nullptr, &count, nullptr),
            S_OK);
  // The triangle lists no materials, so the one counted is the default.
  EXPECT_EQ(count, 1u);
}

// A binary file with 64-bit floats, written token by token.
class BinaryFile {
 public:
  // The header says 64, so each number in a float list takes 8 bytes. Floats must write doubles to
  // match it.
  BinaryFile() : bytes("xof 0303bin 0064") {}
  BinaryFile& Token(uint16_t t) { return Raw(&t, 2); }
  // A name is token 1, a 4-byte length and the characters without a terminator.
  BinaryFile& Name(const std::string& n) {
    const uint32_t size = static_cast<uint32_t>(n.size());
    return Token(1).Raw(&size, 4).Raw(n.data(), n.size());
  }
  // An integer list is token 6, a count and that many 4-byte values. Lists may be cut wherever the
  // caller likes, as they need not line up with a template's members.
  BinaryFile& Integers(const std::vector<uint32_t>& values) {
    const uint32_t size = static_cast<uint32_t>(values.size());
    return Token(6).Raw(&size, 4).Raw(values.data(), values.size() * 4);
  }
  BinaryFile& Floats(const std::vector<double>& values) {
    const uint32_t size = static_cast<uint32_t>(values.size());
    return Token(7).Raw(&size, 4).Raw(values.data(), values.size() * 8);
  }
  BinaryFile& Open() { return Token(10); }
  BinaryFile& Close() { return Token(11); }
  // Open to the tests, so that they can append counts and bytes the methods would never write.
  std::string bytes;

 private:
  // Appends the memory as it is. The format is little-endian, so this relies on a little-endian
  // machine. Returning the object is what lets the calls be chained.
  BinaryFile& Raw(const void* data, size_t size) {
    bytes.append(static_cast<const char*>(data), size);
    return *this;
  }
};

TEST(XFileMerge, BinaryWithDoubleFloatsMatchesText) {
  BinaryFile binary;
  binary.Name("Mesh").Name("tri").Open();
  // The second list holds the face count 1 and then the face itself: 3 corners, 0, 1 and 2.
  binary.Integers({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).Integers({1, 3, 0, 1, 2}).Close();
  auto fromBinary = LoadBytes(binary.bytes);
  auto fromText = LoadText(kTriangle);
  ASSERT_TRUE(fromBinary->Ok()) << fromBinary->reason;
  ASSERT_TRUE(fromText->Ok());
  EXPECT_EQ(fromBinary->mesh->vertexData, fromText->mesh->vertexData);
  EXPECT_EQ(fromBinary->mesh->indices, fromText->mesh->indices);
}

// The numbers' own words sit in blocks that never move: values added one at a time run on
// past a block's end, and lists in place, doubles and a reserve in between keep the order.
TEST(FormatVectors, NumbersKeepTheirOrderAcrossTheirBlocks) {
  XNumbers numbers;
  std::vector<double> expected;
  // The list is used in place, so this array has to outlive the reading of the numbers.
  const uint8_t list[8] = {7, 0, 0, 0, 9, 0, 0, 0};  // 7 and 9, in place
  for (uint32_t i = 0; i < 3000; ++i) {
    // Doubles come in at 0, 700, 1400, 2100 and 2800, and lists at 0, 1100 and 2200. With the 3000
    // single values that makes 3000 + 5 + 6 = 3011 numbers.
    if (i % 700 == 0) {
      numbers.AddDouble(i + 0.5);
      expected.push_back(i + 0.5);
    }
    if (i % 1100 == 0) {
      numbers.AddList(list, 2, XNumberKind::kUnsigned);
      expected.insert(expected.end(), {7, 9});
    }
    if (i == 1502) numbers.Reserve(5000);  // between two unsigned values
    if (i % 3 == 0) {
      // A change between signed and unsigned on every third value mixes the kinds all the way
      // through.
      numbers.AddSigned(-static_cast<int32_t>(i));
      expected.push_back(-static_cast<double>(i));
    } else {
      numbers.AddUnsigned(i);
      expected.push_back(i);
    }
  }
  EXPECT_EQ(numbers.Size(), expected.size());
  EXPECT_EQ(numbers.Values(), expected);
  // The reader must give the same order one value at a time, narrowed to float, and report the end
  // instead of reading past it.
  XNumbers::Reader reader(numbers);
  for (const double e : expected) {
    float f = 0;
    ASSERT_TRUE(reader.Float(&f));
    EXPECT_EQ(f, static_cast<float>(e));
  }
  float past = 0;
  EXPECT_FALSE(reader.Float(&past));
}

// Decimals take a short way through the reader; every one must come out as
// from_chars reads it, to the bit.
TEST(FormatVectors, TextDecimalsReadAsFromCharsReadsThem) {
  // Hand-picked edges: 16777216 is 2 to the 24th and 16777217 the first whole number a float
  // cannot hold. Others have no digit on one side of the point, a sign, an exponent, or ten digits
  // where nine would still fit a shorter path.
  std::vector<std::string> numbers = {"0.5",        "-.5",       "5.",        "-0.0",       "16777216",
                                      "16777217",   "16777.219", "0.1677722", "-1.6777215", "0.00000001",
                                      "123456789.", "1.5e-3",    "0.684363",  "999999999",  "0.3",
                                      "-7",         "+0.25",     "+7",        "1234567890", "1.234567891"};
  // The seed is fixed, so a failing number comes up again on the next run.
  std::mt19937 random(7);
  for (int i = 0; i < 3000; ++i) {
    std::string digits = std::to_string(random() % 1000000000u);
    // The point can fall anywhere, before the first digit and after the last included: 123 may
    // become .123 or 123. with nothing behind it.
    const size_t point = random() % (digits.size() + 1);
    digits.insert(point, ".");
    if (random() % 3 == 0) digits.insert(0, std::string(random() % 3, '0'));
    numbers.push_back((random() % 2 ? "-" : "") + digits);
  }
  // The parser reads data by template, so the text declares one with a count and an array of that
  // length.
  std::string text = "xof 0303txt 0032\ntemplate Floats { DWORD n; array FLOAT v[n]; }\nFloats { " +
                     std::to_string(numbers.size()) + ";";
  for (size_t i = 0; i < numbers.size(); ++i) text += " " + numbers[i] + (i + 1 < numbers.size() ? "," : ";;");
  text += " }\n";
  XTemplateRegistry templates = XTemplateRegistry::Standard();
  XFile file;
  std::string reason;
  ASSERT_TRUE(ParseXFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &templates, &file, &reason))
      << reason;
  // Value 0 is the count, which is why number i is found at i + 1.
  const std::vector<double> values = file.objects.at(0)->numbers.Values();
  ASSERT_EQ(values.size(), numbers.size() + 1);
  for (size_t i = 0; i < numbers.size(); ++i) {
    float expected = 0;
    const bool plus = numbers[i][0] == '+';  // which from_chars does not take
    RealFromChars(numbers[i].data() + plus, numbers[i].data() + numbers[i].size(), expected);
    const float got = static_cast<float>(values[i + 1]);
    // Compares the bits and not the values, because == would accept 0.0 where -0.0 is due.
    uint32_t a, b;
    std::memcpy(&a, &got, 4);
    std::memcpy(&b, &expected, 4);
    EXPECT_EQ(a, b) << numbers[i];
  }
}

// The one scanner of text numbers, eight digits at a time where eight bytes are left and
// one by one near the end: what it takes, and what it says of it.
TEST(TextNumbers, TheScannerTakesTheNumberAndReadsItsDigits) {
  struct Case {
    const char* bytes;
    const char* taken;  // nullptr: no number starts here
    // In these cases plain means bare digits, at most nine: 123456789 is plain and 1234567890 is
    // not. Decimal also admits a sign and a point, but neither an exponent nor too many digits.
    bool fraction, plain, decimal;
    // How many of the digits in value stand behind the point. For -0.684363 value is 684363 and
    // after is 6, so the number is 684363 / 1000000, and the sign has to be taken from the text.
    uint8_t after;
    uint32_t value;  // with plain or decimal
  };
  // A letter e counts as an exponent only when digits follow it, so 2e; gives the number 2 and
  // leaves the e unread. A sign or a point with no digit at all is no number.
  const Case cases[] = {
      {"1234;5.6", "1234", false, true, true, 0, 1234},
      {"123456789;", "123456789", false, true, true, 0, 123456789},
      {"1234567890;", "1234567890", false, false, false, 0, 0},
      {"-0.684363,", "-0.684363", true, false, true, 6, 684363},
      {"12345.6789;,", "12345.6789", true, false, true, 4, 123456789},
      {"+7;", "+7", false, false, true, 0, 7},
      {".5", ".5", true, false, true, 1, 5},
      {"5.", "5.", true, false, true, 0, 5},
      {"1.5e-3;", "1.5e-3", true, false, false, 0, 0},
      {"2e;", "2", false, true, true, 0, 2},
      {"12345678901234567890.5;", "12345678901234567890.5", true, false, false, 0, 0},
      {"-;", nullptr, false, false, false, 0, 0},
      {"+.e5", nullptr, false, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const XTextNumber number = ScanTextNumber(reinterpret_cast<const uint8_t*>(c.bytes), 0, std::strlen(c.bytes));
    // An empty text is how the scanner says that no number starts here.
    const bool found = !number.text.empty();
    ASSERT_EQ(found, c.taken != nullptr);
    if (!found) continue;
    EXPECT_EQ(number.text, c.taken);
    EXPECT_EQ(number.fraction, c.fraction);
    EXPECT_EQ(number.plain, c.plain);
    EXPECT_EQ(number.decimal, c.decimal);
    if (c.decimal) {
      EXPECT_EQ(number.after, c.after);
    }
    // Value is checked only where one of the flags vouches for it; in the other cases it is left
    // unread.
    if (c.plain || c.decimal) {
      EXPECT_EQ(number.value, c.value);
    }
  }
}

// Lists of count-then-values items (MeshFace) are read a list at a time. The
// same lists with a WORD count, which the reader takes member by member, must
// give the same values, or fail with the same reason.
struct FaceListCase {
  const char* name;
  std::string text;  // the Holder's members after its item count
  uint32_t items;    // that count
};

// The cases aim at the places where reading a whole list could part from reading item by item:
// comments and fractions inside an item, separators missing or doubled, a negative count, and
// counts far beyond the data that follows.
const FaceListCase kFaceLists[] = {
    {"Plain", "3;0,1,2;,4;3,4,5,6;,0;,1;7;;", 4},      {"CommentInsideAnItem", "3;0,1 # the rest\n,2;,2;3,4;;", 2},
    {"FractionInsideAnItem", "3;0,1.5,2;,1;3;;", 2},   {"NegativeCountSizesNothing", "-2;,3;0,1,2;;", 2},
    {"MissingSeparatorInsideAnItem", "3;0,1 2;;", 1},  {"FewerItemsThanCounted", "3;0,1,2;;", 2},
    {"MoreValuesAfterTheItems", "3;0,1,2;; 7;", 1},    {"CountPastTheWork", "4000000000;1;;", 1},
    {"NineDigitCountPastTheWork", "999999999;1;;", 1}, {"TwoCommasInsideAnItem", "3;0,,1,2;;", 1},
};

class FaceList : public testing::TestWithParam<FaceListCase> {};

TEST_P(FaceList, ReadsAsItemByItem) {
  // Parses the same list with the count member declared as the given type, which is all that
  // differs between the two runs.
  auto parse = [&](const char* countType, std::string* reason) {
    const std::string text = std::string("xof 0303txt 0032\ntemplate Item { ") + countType +
                             " n; array DWORD v[n]; }\ntemplate Holder { DWORD k; array Item items[k]; }\nHolder { " +
                             std::to_string(GetParam().items) + "; " + GetParam().text + " }\n";
    XTemplateRegistry templates = XTemplateRegistry::Standard();
    XFile file;
    const bool ok = ParseXFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &templates, &file, reason);
    // A failed parse gives the single value -1. A good one starts with the item count, which is
    // never negative, so the two cannot be mistaken for each other.
    return ok ? file.objects.at(0)->numbers.Values() : std::vector<double>{-1};
  };
  std::string listed, itemByItem;
  EXPECT_EQ(parse("DWORD", &listed), parse("WORD", &itemByItem));
  // The reasons are compared as well, so both ways have to report a bad list in the same words.
  EXPECT_EQ(listed, itemByItem);
}

INSTANTIATE_TEST_SUITE_P(Text, FaceList, testing::ValuesIn(kFaceLists),
                         [](const testing::TestParamInfo<FaceListCase>& info) { return info.param.name; });

TEST(XFileBinary, FacesSplitAcrossIntegerListsReadAsOne) {
  BinaryFile whole, split;
  for (BinaryFile* b : {&whole, &split}) b->Name("Mesh").Name("quad").Open().Integers({4});
  const std::vector<double> corners = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  whole.Floats(corners).Integers({2, 3, 0, 1, 2, 3, 0, 2, 3}).Close();
  // The first list ends inside the first face, after its count and one index, and the second ends
  // inside the second face. The reader has to carry on across the gaps.
  split.Floats(corners).Integers({2, 3, 0}).Integers({1, 2, 3, 0}).Integers({2, 3}).Close();
  auto a = LoadBytes(whole.bytes);
  auto b = LoadBytes(split.bytes);
  ASSERT_TRUE(a->Ok()) << a->reason;
  ASSERT_TRUE(b->Ok()) << b->reason;
  EXPECT_EQ(a->mesh->indices, b->mesh->indices);
  EXPECT_EQ(a->mesh->indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
}

// ---------------------------------------------------------------------------
// Malformed input

std::string Nested(int depth, const std::string& inside) {
  // Opens and closes the same number of frames around the given text, so the depth is the one
  // thing that can be wrong with the result.
  std::string text;
  for (int i = 0; i < depth; ++i) text += "Frame {\n";
  text += inside;
  for (int i = 0; i < depth; ++i) text += "}\n";
  return text;
}

// Templates that nest 16 empty members six levels deep: millions of members, no data.
std::string TemplateBomb() {
  // Each level multiplies by 16: B6 stands for 16 to the 6th, 16777216 uses of B0, from a text of
  // seven short templates. A reader that expands members without a limit on its work would be busy
  // for a very long time.
  std::string text = "template B0 { [...] }\n";
  for (int level = 1; level <= 6; ++level) {
    text += "template B" + std::to_string(level) + " {";
    for (int k = 0; k < 16; ++k) text += " B" + std::to_string(level - 1) + " m" + std::to_string(k) + ";";
    text += " }\n";
  }
  return text + "B6 { }\n";
}

struct MalformedCase {
  const char* name;
  std::string body;
};

// The mesh cases start from one small triangle and break one thing each, so a failure points at a
// single check. HugeVertexCount would need 4000000000 * 12 bytes, more than 32 bits can count.
// Where kTriangle comes first, a complete mesh must not excuse the broken text after it.
const MalformedCase kMalformed[] = {
    {"IndexPastTheVertices", "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,3;; }"},
    {"FewerVerticesThanDeclared", "Mesh { 5; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }"},
    {"HugeVertexCount", "Mesh { 4000000000; 0.0;0.0;0.0;; 0; }"},
    {"NoFaces", "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 0;; }"},
    {"NormalFacesDisagree",
     "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;"
     " MeshNormals { 1; 0.0;0.0;1.0;; 2; 3;0,0,0;, 3;0,0,0;; } }"},
    {"NormalCornersDisagree",
     "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;"
     " MeshNormals { 1; 0.0;0.0;1.0;; 1; 4;0,0,0,0;; } }"},
    {"NormalIndexPastTheNormals",
     "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;"
     " MeshNormals { 1; 0.0;0.0;1.0;; 1; 3;0,1,0;; } }"},
    {"TextureCoordinatesDisagree",
     "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;"
     " MeshTextureCoords { 2; 0.0;0.0;, 1.0;1.0;; } }"},
    {"ColourIndexPastTheVertices",
     "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;"
     " MeshVertexColors { 1; 3; 1.0;1.0;1.0;1.0;;; } }"},
    {"MaterialIndexPastTheMaterials",
     "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;"
     " MeshMaterialList { 1; 1; 1;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } } }"},
    {"FewerMaterialsThanDeclared",
     "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;"
     " MeshMaterialList { 2; 1; 0;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } } }"},
    {"ReferenceToNothing",
     "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; { Gone } } }"},
    {"UnclosedObject", "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;"},
    {"UnclosedUnknownObject", std::string(kTriangle) + " Whatever { 1; { 2; }"},
    {"UnterminatedString", std::string(kTriangle) + " Material m { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; "
                                                    "0.0;0.0;0.0;; TextureFilename { \"abc; } }"},
    {"MissingSeparator", "Mesh { 3 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }"},
    {"TwoCommas", "Mesh { 3; 0.0;0.0;0.0;,, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }"},
    {"FractionalCount", "Mesh { 3.5; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }"},
    {"StrayCharacter", std::string(kTriangle) + " @"},
    {"SelfNestingTemplate", "template Loop { Loop inner; }\nLoop { 1; }"},
    {"UndeclaredMemberType", "template Holder { Missing m; }\nHolder { 1; }"},
    {"TemplateBomb", TemplateBomb()},
    {"FramesTooDeep", Nested(200, kTriangle)},
};

class MalformedFile : public testing::TestWithParam<MalformedCase> {};

// Nothing may be handed back from a broken file, and the reason must have been filled in.
TEST_P(MalformedFile, FailsWithAReason) {
  auto loaded = LoadText(GetParam().body);
  EXPECT_TRUE(FAILED(loaded->result));
  EXPECT_EQ(loaded->mesh, nullptr);
  EXPECT_EQ(loaded->materials, nullptr);
  EXPECT_EQ(loaded->materialCount, 0u);
  EXPECT_FALSE(loaded->reason.empty());
}

INSTANTIATE_TEST_SUITE_P(Text, MalformedFile, testing::ValuesIn(kMalformed),
                         [](const testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

// Members that hold nothing still cost: a thousand empty arrays per element
// cannot turn a small file into millions of steps.
TEST(XFileMalformed, EmptyMembersCannotMultiplyWork) {
  std::string text = "xof 0303txt 0032\ntemplate Hollow { DWORD n;";
  // A thousand arrays in each of 20000 elements is 20 million members to visit, while each
  // element's data is a single 0.
  for (int i = 0; i < 1000; ++i) text += " array DWORD a" + std::to_string(i) + "[n];";
  text += " }\ntemplate Many { DWORD k; array Hollow h[k]; }\nMany { 20000;";
  for (int i = 0; i < 20000; ++i) text += i + 1 < 20000 ? " 0;," : " 0;;";
  text += " }\n";
  XTemplateRegistry templates = XTemplateRegistry::Standard();
  XFile file;
  std::string reason;
  EXPECT_FALSE(ParseXFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &templates, &file, &reason));
  // The reason has to name the structure limit, so a mere slip in the generated text cannot pass
  // for the refusal wanted here.
  EXPECT_NE(reason.find("structure"), std::string::npos) << reason;
}

// The counterpart of FramesTooDeep: 40 frames load and 200 are refused, so the limit lies
// somewhere between.
TEST(XFileMalformed, DeepButReasonableFramesStillLoad) {
  auto loaded = LoadText(Nested(40, kTriangle));
  EXPECT_TRUE(loaded->Ok()) << loaded->reason;
}

TEST(XFileMalformed, BinaryCountsPastTheEndFail) {
  BinaryFile list;
  list.Name("Mesh").Open().Token(6);
  // As a count of 4-byte values this is exactly 2 to the 32nd bytes, which is 0 in 32-bit
  // arithmetic. A size check done in 32 bits would let it pass.
  const uint32_t huge = 0x40000000u;
  list.bytes.append(reinterpret_cast<const char*>(&huge), 4);
  list.bytes.append(16, '\0');
  auto loaded = LoadBytes(list.bytes);
  EXPECT_TRUE(FAILED(loaded->result));
  EXPECT_FALSE(loaded->reason.empty());

  // A name that claims the same length and has no characters at all behind it.
  BinaryFile name;
  name.Token(1);
  name.bytes.append(reinterpret_cast<const char*>(&huge), 4);
  EXPECT_TRUE(FAILED(LoadBytes(name.bytes)->result));
}

TEST(XFileMalformed, HeadersOtherThanTheFourFormatsFail) {
  // One thing differs in each: the float size, the version, the letter case, the magic, the format
  // name, and the length. In the last, the newline falls into the sixteenth place.
  for (const char* header : {"xof 0303txt 0016", "xof 0304txt 0032", "xof 0303TXT 0032", "xo  0303txt 0032",
                             "xof 0303zip 0032", "xof 0303txt 003"}) {
    SCOPED_TRACE(header);
    EXPECT_TRUE(FAILED(LoadBytes(std::string(header) + "\n" + kTriangle)->result));
  }
  // Version 0302 is read as well, and for text the stated float size makes no difference.
  for (const char* header : {"xof 0302txt 0032", "xof 0303txt 0064", "xof 0302txt 0064"}) {
    SCOPED_TRACE(header);
    EXPECT_TRUE(LoadBytes(std::string(header) + "\n" + kTriangle)->Ok());
  }
}

TEST(XFileMalformed, MissingFilesFail) {
  auto loaded = LoadFile("no-such-model.x");
  EXPECT_TRUE(FAILED(loaded->result));
  // Starts from a made-up non-null pointer that is never followed, so that the null check shows
  // the failed load wrote to it.
  ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
  EXPECT_TRUE(FAILED(D3DXLoadMeshFromX(nullptr, D3DXMESH_SYSTEMMEM, nullptr, nullptr, nullptr, nullptr, &mesh)));
  EXPECT_EQ(mesh, nullptr);
}

TEST(XFileLoad, AFileNameIsFoundLikeATextureName) {
  ScratchDir dir("xfile-names");
  std::filesystem::create_directories(dir / "Models");
  dir.Write("Models/Tri.X", std::string("xof 0303txt 0032\n") + kTriangle);
  // The names below are relative, so the scratch directory has to be the current one. This object
  // is declared after dir and is therefore destroyed before it.
  WorkingDir cwd(dir.path());
  // The file was written as Models/Tri.X: here the case differs and the separator is a backslash,
  // and the name still has to be found.
  EXPECT_TRUE(LoadFile("models\\tri.x")->Ok());
  EXPECT_TRUE(LoadFile(".\\Models\\Tri.X")->Ok());
}

// Caches keyed on revisions take them to name one mesh's state: meshes made on several
// threads at once must still get a revision each.
TEST(XFileLoad, ModelsLoadedOnSeveralThreadsAtOnceGetDistinctRevisions) {
  constexpr int kThreads = 8, kLoads = 400;
  // One list for each thread, all made before the threads start. A thread writes to its own list
  // alone, so no lock is needed.
  std::vector<std::vector<uint64_t>> revisions(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&revisions, t] {
      for (int i = 0; i < kLoads; ++i) {
        auto loaded = LoadText(kTriangle);
        // A load that fails ends its thread early, and the total checked after the join then falls
        // short.
        if (!loaded->Ok()) return;
        revisions[t].push_back(loaded->mesh->Geometry().revision);
        // Locking the vertices counts as a change, so the mesh must take a new revision, which is
        // recorded too.
        loaded->mesh->LockVertices();
        revisions[t].push_back(loaded->mesh->Geometry().revision);
      }
    });
  for (std::thread& t : threads) t.join();
  std::vector<uint64_t> all;
  for (const std::vector<uint64_t>& some : revisions) all.insert(all.end(), some.begin(), some.end());
  // 8 threads * 400 loads * 2 revisions = 6400.
  ASSERT_EQ(all.size(), size_t{kThreads} * kLoads * 2) << "a load failed";
  // Sorting puts equal revisions side by side, where adjacent_find can see them.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "two meshes share a revision";
}

// A bumpy grid of n x n vertices whose every face has a normal of its own, so that
// the merge gives each vertex copies, in slices.
std::string FacetedGrid(int n) {
  std::string text = "Mesh grid {\n" + std::to_string(n * n) + ";\n";
  char line[96];
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      std::snprintf(line, sizeof line, "%d.0;%d.0;%d.%d;%s\n", x, y, (x * 7 + y * 13) % 5, (x + y) % 10,
                    y * n + x + 1 < n * n ? "," : ";");
      text += line;
    }
  // Two triangles for each cell of the grid. With n = 150 that is 2 * 149 * 149 = 44402 faces,
  // enough work to be cut into slices.
  const int faces = 2 * (n - 1) * (n - 1);
  std::string corners, normals, faceNormals;
  for (int y = 0, f = 0; y + 1 < n; ++y)
    for (int x = 0; x + 1 < n; ++x)
      for (int half = 0; half < 2; ++half, ++f) {
        // The corners of one cell. Its halves are a,b,d and a,d,c, which share the diagonal from a
        // to d and are wound the same way.
        const int a = y * n + x, b = a + 1, c = a + n, d = c + 1;
        const char* end = f + 1 < faces ? "," : ";";
        std::snprintf(line, sizeof line, "3;%d,%d,%d;%s\n", a, half ? d : b, half ? c : d, end);
        corners += line;
        std::snprintf(line, sizeof line, "0.%d;0.%d;1.0;%s\n", (f * 3) % 10, (f * 7) % 10, end);
        normals += line;
        // All three corners of face f use normal f.
        std::snprintf(line, sizeof line, "3;%d,%d,%d;%s\n", f, f, f, end);
        faceNormals += line;
      }
  return text + std::to_string(faces) + ";\n" + corners + "MeshNormals {\n" + std::to_string(faces) + ";\n" + normals +
         std::to_string(faces) + ";\n" + faceNormals + "}\n}\n";
}

// An allocation that fails in one of the merge's slices, on a kept thread, fails the
// load as one on the calling thread would: cleanly, with nothing handed back.
TEST(XFileLoad, RunningOutOfMemoryOnAMergeThreadFailsTheLoad) {
  // Asks for eight threads, so that part of the merge can run away from the calling thread.
  SetSliceThreads(8);
  const std::string file = "xof 0303txt 0032\n" + FacetedGrid(150);
  auto load = [&](ID3DXMesh** mesh, DWORD* materialCount, std::string* reason) {
    return D3DXLoadMeshFromXInMemory(file.data(), static_cast<DWORD>(file.size()), D3DXMESH_SYSTEMMEM, nullptr, nullptr,
                                     nullptr, materialCount, mesh, reason);
  };
  bool failedOnAKeptThread = false;
  // The kept threads may be slow to join; the load is tried until one of them took a slice.
  for (int attempt = 0; attempt < 50 && !failedOnAKeptThread; ++attempt) {
    ID3DXMesh* mesh = nullptr;
    // Starts at 7, so the zero expected below can only have been written by the failed load.
    DWORD materialCount = 7;
    std::string reason;
    // Lives for one attempt. It makes a single allocation fail on a thread other than this one,
    // and Failed tells whether that happened.
    FailOneAllocationOffThisThread failure;
    const HRESULT result = load(&mesh, &materialCount, &reason);
    // No other thread allocated during this attempt, so nothing failed and the load must have
    // succeeded. Its mesh is released before the next try.
    if (!failure.Failed()) {
      ASSERT_TRUE(SUCCEEDED(result)) << reason;
      mesh->Release();
      continue;
    }
    failedOnAKeptThread = true;
    // The error from the other thread has to arrive here as the ordinary out-of-memory result; an
    // exception that escaped on that thread would end the process.
    EXPECT_EQ(result, E_OUTOFMEMORY);
    EXPECT_EQ(reason, "not enough memory to load the model");
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(materialCount, 0u);
  }
  EXPECT_TRUE(failedOnAKeptThread) << "no kept thread took a slice of the merge";
  ID3DXMesh* mesh = nullptr;
  std::string reason;
  // The same load again without the injected failure: the threads and whatever they share must
  // still be usable.
  ASSERT_TRUE(SUCCEEDED(load(&mesh, nullptr, &reason))) << reason;
  EXPECT_GT(mesh->GetNumVertices(), 150u * 150u);  // the copies for the faces' normals
  mesh->Release();
  SetSliceThreads(0);
}

// ---------------------------------------------------------------------------
// MSZip unpacking, on streams packed by zlib (raw deflate, 32 KB window)

std::vector<uint8_t> FromHex(const char* hex) {
  std::vector<uint8_t> bytes;
  // Reads two digits at a time and stops at the end of the string. The long literals in the table
  // are joined by the compiler first, so a byte may be split between two source lines.
  for (const char* c = hex; c[0] && c[1]; c += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(c, 2), nullptr, 16)));
  return bytes;
}

// The two texts have the same length and differ only in the name, so the second can be packed
// almost entirely as a copy of the first.
const char kMeshA[] = "Mesh tri { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; } ";
const char kMeshB[] = "Mesh two { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; } ";

// The 800 bytes of the dynamic-code case: forty lines of numbers.
std::string NumberLines() {
  std::string text;
  char line[64];
  for (int i = 0; i < 40; ++i) {
    // Each line has three numbers of six characters, a comma and a newline, 20 in all, and forty
    // lines make the 800 bytes.
    std::snprintf(line, sizeof line, "%d.%03d;%d.%03d;%d.%03d;,\n", i % 7, (i * 37) % 1000, i % 5, (i * 91) % 1000,
                  i % 3, (i * 13) % 1000);
    text += line;
  }
  return text;
}

struct PackedCase {
  const char* name;
  const char* hex;       // the bytes after the 16-byte file header
  std::string unpacked;  // empty: the stream must be refused
};

TEST(MsZip, UnpacksEveryKindOfDeflateBlockAndRefusesBrokenOnes) {
  const PackedCase cases[] = {
      {"fixed codes",
       "5700000047002e00434bf34d2dce502829ca54a85630b65630d033b086611d0543141e888489582b185a03d51be818ea180139b50a00",
       kMeshA},
      {"stored block",
       "5700000047004e00434b014700b8ff4d65736820747269207b20333b20302e303b302e303b302e303b2c20312e303b302e303b302e303b2"
       "c"
       "20302e303b312e303b302e303b3b20313b20333b302c312c323b3b207d20",
       kMeshA},
      {"dynamic codes",
       "3003000020036801434b4d92398e20310c03f379cba2a183bad0ffffd7886a60b08902c3b4ab6cca2322affc37fffde8235eefce514ef55"
       "d"
       "b3470aaf3ddab6532c77cd1f557dfdb172667d760d8fa25f3c9e60366cd76253b13b10c16cc6aee56366bb2390cc56ef9a3c16b33bf2ef7"
       "6"
       "b2d8e4de51d6bc5d702ceebe77b4ce6655eb58bc68302a9b55976381dc49a2ccc28f05a0878c311b792c687a683bb339c7124a0ffbb3264"
       "b"
       "043d3c3975e25862e8813d6959a58f258d1e81da69a6c792498ff4deac398ea5841eb5bb378b3a96023dda84d99463a9a2c7ec6bcbbd365"
       "9"
       "5acf4378bb751e4b073d649cd99963e9a6873648ae762c637127c566dde2582679922f25dfb78f65861e886236f458c4e911fbcb7abf7c7"
       "d"
       "297aa473b7571d8b2a3dca397de4eb0be8d1c65e41fceb4bd36394bd82e6b1f0cdd643d82bd87c7d097ac8b057807d7d99fb898ea38c637"
       "1"
       "bf1729f60ad95f5ff2c892b7f3afc902a10782bdc2e0eb0be81160af42e8f10b",
       NumberLines()},
      // The second block is packed against the first as its history.
      {"history across blocks",
       "9e00000047002e00434bf34d2dce502829ca54a85630b65630d033b086611d0543141e888489582b185a03d51be818ea180139b50a00470"
       "00b00434bf3051b539e4fa13100",
       std::string(kMeshA) + kMeshB},
      // A writer may leave the final-block bit off: the stated size ends the block.
      {"no final block",
       "5700000047003300434bf24d2dce502829ca54a85630b65630d033b086611d0543141e888489582b185a03d51be818ea180139b50a00000"
       "000ffff",
       kMeshA},
      {"history before the data", "5700000047000b00434bf3051b539e4fa13100", ""},
      {"block type 3", "5700000047000400434b0700", ""},
      {"stored length against its complement", "5700000047000700434b014700b8fe", ""},
      {"stream shorter than the stated size", "5700000047000b00434bf34d2dce502829ca5400", ""},
  };
  for (const PackedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> packed = FromHex(c.hex);
    UnpackedBytes out;
    std::string reason;
    const bool ok = InflateMsZip(packed.data(), packed.size(), &out, &reason);
    // A refused stream leaves the output empty as well, so no caller can take half a file for a
    // whole one.
    if (c.unpacked.empty()) {
      EXPECT_FALSE(ok);
      EXPECT_FALSE(reason.empty());
      EXPECT_TRUE(out.empty());
    } else {
      ASSERT_TRUE(ok) << reason;
      EXPECT_EQ(std::string(out.begin(), out.end()), c.unpacked);
    }
  }
}

// A deflate block may copy from the 32 KB before it, and here each block does, so its bytes depend
// on the previous block's. Work shared between threads has to give the same result as one thread
// alone.
TEST(MsZip, BlocksCopyingTheBlockBeforeUnpackOnAnyNumberOfThreads) {
  const std::string packed = SelfCopyingMsZip(64);
  for (const uint32_t threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    SetSliceThreads(threads);
    UnpackedBytes out;
    std::string reason;
    ASSERT_TRUE(InflateMsZip(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), &out, &reason)) << reason;
    ASSERT_EQ(out.size(), SelfCopyingBytes(64));
    // The whole output is the letter a, so a copy taken from bytes not yet filled in would lower
    // the count.
    EXPECT_EQ(std::count(out.begin(), out.end(), 'a'), static_cast<std::ptrdiff_t>(out.size()));
  }
  SetSliceThreads(0);
}

// The file that copies the block before, stating its true size past 256 MiB, and the
// same blocks under a smaller stated size: both fail before anything is unpacked.
TEST(MsZip, BlocksPastTheCapOrTheStatedSizeFailTheLoad) {
  // Makes sure that the number of blocks really goes past the cap; otherwise the first case would
  // not reach the check it is meant for.
  ASSERT_GT(SelfCopyingBytes(8193), uint64_t{256} << 20);
  struct Case {
    uint64_t stated;  // 0: the true size
    const char* reason;
  };
  for (const Case& c : {Case{0, "over 256 MiB"}, Case{uint64_t{1} << 20, "past the stated size"}}) {
    SCOPED_TRACE(c.reason);
    // In this header the four letters of tzip take up the place of the space, so it is still 16
    // bytes long.
    auto loaded = LoadBytes("xof 0303tzip0032" + SelfCopyingMsZip(8193, c.stated));
    EXPECT_TRUE(FAILED(loaded->result));
    EXPECT_EQ(loaded->mesh, nullptr);
    // Each limit has its own message, which shows which of the two checks stopped the load.
    EXPECT_NE(loaded->reason.find(c.reason), std::string::npos) << loaded->reason;
  }
}

}  // namespace
