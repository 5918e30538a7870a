// Loading the fleet, indicator and bolt models from small .x files written here.
#include "render/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/recording/recording_device.h"
#include "render/graphics.h"
#include "support/test_support.h"

namespace {

// What a .x fixture holds besides its quad of positions.
struct QuadFile {
  bool normals = false;  // one shared normal, tilted so that computed ones would differ
  bool uvs = false;
  bool colours = false;
  bool materials = true;
  // Texture names of the materials; one material per entry, faces spread over them. Empty: no name.
  std::vector<std::string> textures = {""};
};

// A quad around (10, 20, 30) in the plane z = 30: faces (0, 1, 2) and (0, 2, 3), facing +z by their winding.
std::string QuadX(const QuadFile& f) {
  std::string x =
      "xof 0303txt 0032\n"
      "Mesh quad {\n"
      " 4;\n"
      " 9.0;19.0;30.0;,\n"
      " 11.0;19.0;30.0;,\n"
      " 11.0;21.0;30.0;,\n"
      " 9.0;21.0;30.0;;\n"
      " 2;\n"
      " 3;0,1,2;,\n"
      " 3;0,2,3;;\n";
  if (f.normals) x += " MeshNormals {\n  1;\n  0.6;0.0;0.8;;\n  2;\n  3;0,0,0;,\n  3;0,0,0;;\n }\n";
  if (f.uvs) x += " MeshTextureCoords {\n  4;\n  0.0;1.0;,\n  1.0;1.0;,\n  1.0;0.0;,\n  0.0;0.0;;\n }\n";
  // Each entry ends in two semicolons and a comma, except the fourth, which takes a third
  // semicolon that closes the list.
  if (f.colours) {
    x += " MeshVertexColors {\n  4;\n";
    for (int i = 0; i < 4; ++i) x += "  " + std::to_string(i) + ";1.0;0.0;0.0;1.0;;" + (i < 3 ? ",\n" : ";\n");
    x += " }\n";
  }
  if (f.materials) {
    const size_t count = f.textures.size();
    // Of the two faces, the first uses material 0 and the second material 1 if there is one. With
    // three textures the third material therefore has no face and is merely listed, so a test can
    // tell whether the loader keeps unused materials.
    x += " MeshMaterialList {\n  " + std::to_string(count) + ";\n  2;\n  0,\n  " + std::to_string(count > 1 ? 1 : 0) +
         ";;\n";
    for (size_t i = 0; i < count; ++i) {
      x += "  Material {\n   1.0;0.5;0.25;0.75;;\n   20.0;\n   0.1;0.2;0.3;;\n   0.0;0.0;0.05;;\n";
      if (!f.textures[i].empty()) x += "   TextureFilename { \"" + f.textures[i] + "\"; }\n";
      x += "  }\n";
    }
    x += " }\n";
  }
  x += "}\n";
  return x;
}

// A 2 x 1 uncompressed 24-bit TGA.
std::string TinyTga() {
  // The 18 zero bytes are the TGA header. Width and height are two-byte little-endian fields
  // starting at bytes 12 and 14, so setting their low bytes to 2 and 1 is enough. Two pixels of
  // three bytes follow, 24 bytes in all.
  std::string t(18, '\0');
  t[2] = 2;  // true colour, uncompressed
  t[12] = 2;
  t[14] = 1;
  t[16] = 24;
  t += std::string("\x10\x20\x30\x40\x50\x60", 6);
  return t;
}

// Mirrors the vertex layout of FVF 0x112, which is position 0x002, normal 0x010 and one texture
// set 0x100. The order and size of the members must match that format, as ReadVertices copies raw
// buffer bytes over them.
struct Vertex112 {
  Vec3 position, normal;
  float u, v;
};

// Copies the vertices out through a read of the mesh's vertex buffer. A failed GetVertexBuffer or
// Lock gives an empty vector, so callers check the size before they look at elements.
// GetVertexBuffer hands over a reference, which is why the buffer is released here after the
// unlock.
std::vector<Vertex112> ReadVertices(ID3DXBaseMesh* mesh) {
  std::vector<Vertex112> out;
  EXPECT_EQ(mesh->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  IDirect3DVertexBuffer8* buffer = nullptr;
  if (FAILED(mesh->GetVertexBuffer(&buffer))) return out;
  BYTE* data = nullptr;
  if (SUCCEEDED(buffer->Lock(0, 0, &data, D3DLOCK_NOSYSLOCK))) {
    out.resize(mesh->GetNumVertices());
    std::memcpy(out.data(), data, out.size() * sizeof(Vertex112));
    buffer->Unlock();
  }
  buffer->Release();
  return out;
}

// A failed load must leave nothing half filled in: every pointer null, no materials, and the
// radius at -1, a value no measured model can have.
void ExpectConstructionState(const SceneObject& o) {
  EXPECT_EQ(o.mesh, nullptr);
  EXPECT_EQ(o.adjacency, nullptr);
  EXPECT_EQ(o.materials, nullptr);
  EXPECT_EQ(o.textures, nullptr);
  EXPECT_EQ(o.materialCount, 0u);
  EXPECT_EQ(o.radius, -1.0f);
}

// Runs each test in a scratch folder with a recording device behind the global Render.Device. The
// order of the members matters: cwd is built from scratch.path(), and being declared later it is
// also destroyed before the folder it points to. The model is released in TearDown, while the
// device member still exists, and that also runs on an object whose load failed.
class ModelTest : public ::testing::Test {
 protected:
  ModelTest() : scratch("model_test"), cwd(scratch.path()) {}
  void SetUp() override { Render.Device = &device; }
  void TearDown() override { ReleaseModel(&object); }

  ScratchDir scratch;
  WorkingDir cwd;
  RecordingDevice device;
  SceneObject object;
};

// One source format with what must come out of it. With uvsKept false the texture coordinates are
// not compared at all, since the file held none to compare with.
struct FormatCase {
  const char* name;
  QuadFile file;
  Vec3 expectedNormal;
  bool uvsKept;
};
// GoogleTest finds this overload by argument type and prints the case's name in failure messages
// in place of its raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class ModelFormatTest : public ModelTest, public ::testing::WithParamInterface<FormatCase> {};

// Whatever the file's vertex format, the model comes out as position, normal and one
// texture set, as a progressive mesh at full detail; only a file without normals
// gets computed ones.
TEST_P(ModelFormatTest, LoadsAsProgressiveMeshInTheDrawingFormat) {
  const FormatCase& c = GetParam();
  scratch.Write("model.x", QuadX(c.file));

  LoadModel(&object, "model.x");

  ASSERT_NE(object.mesh, nullptr);
  EXPECT_NE(object.adjacency, nullptr);
  EXPECT_EQ(object.mesh->GetFVF(), 0x112u);
  EXPECT_EQ(object.mesh->GetNumVertices(), object.mesh->GetMaxVertices()) << "full detail";
  EXPECT_EQ(object.mesh->GetNumFaces(), 2u);
  EXPECT_EQ(object.mesh->device, &device) << "draws on the graphics device";
  // The corners lie 1 away from the centre (10, 20, 30) in x and in y, so the radius is sqrt(1 +
  // 1), about 1.414. Measured from the origin, the corner (11, 21, 30) alone would give about
  // 38.2.
  EXPECT_NEAR(object.radius, std::sqrt(2.0f), 1e-5f) << "measured from the centre of the positions";
  ASSERT_EQ(object.materialCount, 1u);

  const auto vertices = ReadVertices(object.mesh);
  ASSERT_EQ(vertices.size(), 4u);
  const Vec3 corners[4] = {{9, 19, 30}, {11, 19, 30}, {11, 21, 30}, {9, 21, 30}};
  const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  // Corners are looked up by position, so the test does not depend on the order in which the
  // loaded mesh stores its vertices. The coordinates are small whole numbers, which floats hold
  // exactly, so plain equality is enough.
  for (int i = 0; i < 4; ++i) {
    const Vertex112* found = nullptr;
    for (const Vertex112& v : vertices)
      if (v.position == corners[i]) found = &v;
    ASSERT_NE(found, nullptr) << "corner " << i;
    EXPECT_NEAR(found->normal.x, c.expectedNormal.x, 1e-5f) << "corner " << i;
    EXPECT_NEAR(found->normal.y, c.expectedNormal.y, 1e-5f) << "corner " << i;
    EXPECT_NEAR(found->normal.z, c.expectedNormal.z, 1e-5f) << "corner " << i;
    if (c.uvsKept) {
      EXPECT_EQ(found->u, uvs[i][0]) << "corner " << i;
      EXPECT_EQ(found->v, uvs[i][1]) << "corner " << i;
    }
  }
}

// The file's normal (0.6, 0, 0.8) has length 1, as 0.36 + 0.64 = 1, so normalising it would not
// change it. One computed from the winding would be (0, 0, 1), so the two sources cannot be
// confused.
INSTANTIATE_TEST_SUITE_P(
    Formats, ModelFormatTest,
    ::testing::Values(
        FormatCase{"PositionNormalUvUsedAsIs", {.normals = true, .uvs = true}, {0.6f, 0, 0.8f}, true},
        FormatCase{"UvsWithoutNormalsGetComputedNormals", {.uvs = true}, {0, 0, 1}, true},
        FormatCase{"NormalsWithColoursKeepTheirNormals", {.normals = true, .colours = true}, {0.6f, 0, 0.8f}, false},
        FormatCase{"PositionsOnlyGetComputedNormals", {}, {0, 0, 1}, false}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST_F(ModelTest, MaterialsTakeTheirDiffuseAsAmbientAndTexturesWhereTheyCanBeHad) {
  scratch.Write("skin.tga", TinyTga());
  QuadFile file;
  file.uvs = true;
  file.textures = {"skin.tga", "", "missing.tga"};
  scratch.Write("model.x", QuadX(file));

  LoadModel(&object, "model.x");

  ASSERT_NE(object.mesh, nullptr) << "untextured materials do not stop the load";
  ASSERT_EQ(object.materialCount, 3u);
  for (DWORD i = 0; i < 3; ++i) {
    const D3DMATERIAL8& m = object.materials[i];
    EXPECT_EQ(m.Diffuse.r, 1.0f);
    EXPECT_EQ(m.Diffuse.g, 0.5f);
    EXPECT_EQ(m.Diffuse.b, 0.25f);
    EXPECT_EQ(m.Diffuse.a, 0.75f);
    // Compares all four floats bit for bit, so the alpha of 0.75 must be copied along with the
    // colour.
    EXPECT_EQ(std::memcmp(&m.Ambient, &m.Diffuse, sizeof m.Ambient), 0) << "material " << i;
    EXPECT_EQ(m.Power, 20.0f);
    EXPECT_NEAR(m.Specular.g, 0.2f, 1e-6f);
    EXPECT_NEAR(m.Emissive.b, 0.05f, 1e-6f);
  }
  ASSERT_NE(object.textures[0], nullptr);
  EXPECT_EQ(object.textures[0]->width, 2u);
  EXPECT_EQ(object.textures[0]->height, 1u);
  EXPECT_EQ(object.textures[1], nullptr) << "no texture named";
  EXPECT_EQ(object.textures[2], nullptr) << "texture file missing";
}

// The program runs on without the model; the load answers why, and leaves telling
// the user to its caller.
TEST_F(ModelTest, MissingFileLeavesTheConstructionValuesAndSaysWhy) {
  // Capturing stderr shows that the loader prints nothing itself; the reason travels only in the
  // return value.
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadModel(&object, "nothing-here.x"), "no such file in the working directory");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ExpectConstructionState(object);
}

TEST_F(ModelTest, MalformedFileLeavesTheConstructionValuesAndSaysWhy) {
  // The mesh announces four vertices, but the text ends after two numbers of the first. The
  // wording of the reason is left open; it only has to be there and fit on one line.
  scratch.Write("broken.x", "xof 0303txt 0032\nMesh {\n 4;\n 1.0;2.0;\n");
  const std::string said = LoadModel(&object, "broken.x");
  ExpectConstructionState(object);
  EXPECT_FALSE(said.empty());
  EXPECT_EQ(said.find('\n'), std::string::npos) << "one line: " << said;
}

// An installed game started from any folder: models the working directory lacks
// come from the data folder, and their textures from beside them.
class DataFolderTest : public ModelTest {
 protected:
  DataFolderTest() : data("model_test_data") {}
  ScratchDir data;
};

TEST_F(DataFolderTest, ModelMissingHereLoadsFromTheDataFolderWithItsTextures) {
  // Letter case differs on purpose between the files on disk and the names asked for. The texture
  // name also carries a drive and folder, of which only the last part, SKIN.tga, can match
  // Skin.TGA beside the model.
  data.Write("Skin.TGA", TinyTga());
  QuadFile file;
  file.uvs = true;
  file.textures = {"C:\\art\\SKIN.tga"};
  data.Write("model.x", QuadX(file));

  EXPECT_EQ(LoadModelFrom(&object, "MODEL.X", data.path().string()), "");
  ASSERT_NE(object.mesh, nullptr);
  ASSERT_EQ(object.materialCount, 1u);
  EXPECT_NE(object.textures[0], nullptr) << "the texture is looked for beside the model, by its Windows-style name";
}

// The working directory's model stands, and its textures are not taken from the data folder.
TEST_F(DataFolderTest, WorkingDirectoryModelWinsAndKeepsItsOwnTextures) {
  data.Write("skin.tga", TinyTga());
  QuadFile installed;
  // Three materials here against one in the other model.x, so materialCount alone shows which file
  // was loaded. The texture exists only in the data folder, so a null texture proves that it was
  // not fetched from there.
  installed.textures = {"skin.tga", "skin.tga", "skin.tga"};
  data.Write("model.x", QuadX(installed));
  QuadFile own;
  own.textures = {"skin.tga"};
  scratch.Write("model.x", QuadX(own));

  LoadModelFrom(&object, "model.x", data.path().string());
  ASSERT_NE(object.mesh, nullptr);
  ASSERT_EQ(object.materialCount, 1u) << "the working directory's model.x";
  EXPECT_EQ(object.textures[0], nullptr) << "its texture is looked for in the working directory only";
}

TEST_F(DataFolderTest, MissingInBothSaysWhereItLooked) {
  EXPECT_EQ(LoadModelFrom(&object, "nothing-here.x", data.path().string()),
            "no such file in the working directory or in " + data.path().string());
  ExpectConstructionState(object);
}

// An absolute name is only ever that file.
TEST_F(DataFolderTest, AbsoluteNameIsNotLookedForInTheDataFolder) {
  data.Write("model.x", QuadX(QuadFile{}));
  // A model.x does exist in the data folder, so falling back to the bare file name would succeed
  // and be noticed.
  const std::string absent = (scratch / "model.x").string();
  EXPECT_EQ(LoadModelFrom(&object, absent.c_str(), data.path().string()), "no such file");
  ExpectConstructionState(object);
}

// The bolt model lives in the global Render, which outlasts each test. It is released here, while
// the device is still alive, so that the next test starts without one.
class BoltModelTest : public ModelTest {
 protected:
  void TearDown() override {
    ReleaseBoltModel();
    ModelTest::TearDown();
  }
};

// The bolt keeps the file's own format: no conversion, no normals, no progressive mesh.
TEST_F(BoltModelTest, BoltModelIsThePlainMeshOfBoltX) {
  scratch.Write("skin.tga", TinyTga());
  QuadFile file;
  file.uvs = true;
  file.textures = {"skin.tga", ""};
  scratch.Write("bolt.x", QuadX(file));

  EXPECT_EQ(LoadBoltModel(), "") << "a model that loads has nothing to say";

  ASSERT_NE(Render.BoltModel.mesh, nullptr);
  EXPECT_EQ(Render.BoltModel.mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_TEX1));
  EXPECT_EQ(Render.BoltModel.mesh->GetOptions(), D3DXMESH_SYSTEMMEM);
  EXPECT_EQ(Render.BoltModel.mesh->GetNumFaces(), 2u);
  EXPECT_EQ(Render.BoltModel.mesh->device, &device);
  ASSERT_EQ(Render.BoltModel.materialCount, 2u);
  EXPECT_EQ(std::memcmp(&Render.BoltModel.materials[1].Ambient, &Render.BoltModel.materials[1].Diffuse,
                        sizeof(D3DCOLORVALUE)),
            0);
  EXPECT_NE(Render.BoltModel.textures[0], nullptr);
  EXPECT_EQ(Render.BoltModel.textures[1], nullptr);
}

// The null checks hold only because the preceding bolt tests released their model in TearDown.
TEST_F(BoltModelTest, MissingBoltXLeavesBoltsWithoutAModel) {
  EXPECT_EQ(LoadBoltModel(), "no such file in the working directory");
  EXPECT_EQ(Render.BoltModel.mesh, nullptr);
  EXPECT_EQ(Render.BoltModel.materials, nullptr);
  EXPECT_EQ(Render.BoltModel.textures, nullptr);
  EXPECT_EQ(Render.BoltModel.materialCount, 0u);
}

TEST_F(BoltModelTest, BoltXLoadsFromTheDataFolder) {
  ScratchDir data("model_test_bolt_data");
  data.Write("skin.tga", TinyTga());
  QuadFile file;
  file.uvs = true;
  file.textures = {"skin.tga"};
  data.Write("bolt.x", QuadX(file));
  LoadBoltModelFrom(data.path().string());
  ASSERT_NE(Render.BoltModel.mesh, nullptr);
  ASSERT_EQ(Render.BoltModel.materialCount, 1u);
  EXPECT_NE(Render.BoltModel.textures[0], nullptr);
}

// The shipped assets load the way the running program needs them.
TEST_F(ModelTest, ShippedModelsLoad) {
  const auto assets = SourceFile("assets");
  if (!std::filesystem::exists(assets / "falc.x")) GTEST_SKIP() << "assets not made yet";
  // Changes the working directory again until the test ends, so that the models and their textures
  // are found by bare name.
  WorkingDir inAssets(assets);
  for (const char* name : {"ti.x", "falc.x"}) {
    // The fixture releases only its own object, so this local one is released by hand. The checks
    // are EXPECT rather than ASSERT so that a failure cannot leave the loop before ReleaseModel.
    SceneObject model;
    LoadModel(&model, name);
    EXPECT_NE(model.mesh, nullptr) << name;
    EXPECT_GT(model.materialCount, 0u) << name;
    EXPECT_GT(model.radius, 0.0f) << name;
    ReleaseModel(&model);
  }
}

}  // namespace
