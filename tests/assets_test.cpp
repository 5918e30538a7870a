// The models and textures in assets/: made by our generator byte for byte, and
// loaded the way the game loads them, with the sizes, facing and muzzles the game
// relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/recording/recording_device.h"
#include "render/graphics.h"
#include "render/model.h"
#include "support/test_support.h"
#include "tools/assetgen/asset_set.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ExpectSameFiles(const fs::path& made, const char* how) {
  for (const std::string& name : assetgen::AssetFileNames()) {
    const std::string committed = ReadBytes(SourceFile("assets") / name);
    const std::string regenerated = ReadBytes(made / name);
    ASSERT_FALSE(committed.empty()) << "assets/" << name << " is missing";
    EXPECT_TRUE(committed == regenerated)
        << "assets/" << name << " differs from what " << how << " writes (" << committed.size() << " vs "
        << regenerated.size() << " bytes); run drovik-assetgen and commit assets/";
  }
}

TEST(AssetGenerator, WritesTheCommittedAssets) {
  ScratchDir scratch("assets_test");
  ASSERT_TRUE(assetgen::WriteAssetSet(scratch.path(), nullptr));
  ExpectSameFiles(scratch.path(), "the generator");
}

TEST(AssetGenerator, TheProgramWritesTheCommittedAssets) {
  const fs::path program = fs::path(DROVIK_BINARY_DIR) / "drovik-assetgen";
  if (!fs::exists(program)) GTEST_SKIP() << "drovik-assetgen is not built";
  ScratchDir scratch("assets_program_test");
  const std::string command = "\"" + program.string() + "\" \"" + scratch.path().string() + "\" > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ExpectSameFiles(scratch.path(), "drovik-assetgen");
}

struct LoadedVertex {
  Vec3 position, normal;
  float u, v;
};

// The vertices and triangles a mesh holds at its current detail.
struct Shape {
  std::vector<LoadedVertex> vertices;
  std::vector<uint32_t> indices;

  explicit Shape(ID3DXBaseMesh* mesh) {
    const MeshGeometry& g = mesh->Geometry();
    EXPECT_EQ(g.fvf, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    for (DWORD i = 0; i < g.vertexCount; ++i) {
      LoadedVertex v;
      std::memcpy(&v, g.vertices + i * g.stride, sizeof v);
      vertices.push_back(v);
    }
    indices.assign(g.indices, g.indices + 3 * g.faceCount);
  }
  size_t FaceCount() const { return indices.size() / 3; }
  const LoadedVertex& Corner(size_t face, int k) const { return vertices[indices[3 * face + k]]; }
  // (v1 - v0) x (v2 - v0): the side from which the corners run clockwise.
  Vec3 FrontNormal(size_t face) const {
    const Vec3 p0 = Corner(face, 0).position;
    return Cross(Corner(face, 1).position - p0, Corner(face, 2).position - p0);
  }
  // Whether the segment from `start` to `start + along` crosses a face, either winding.
  bool Crosses(const Vec3& start, const Vec3& along) const {
    for (size_t f = 0; f < FaceCount(); ++f) {
      const Vec3 p0 = Corner(f, 0).position;
      const Vec3 e1 = Corner(f, 1).position - p0, e2 = Corner(f, 2).position - p0;
      const Vec3 h = Cross(along, e2);
      const float det = e1.x * h.x + e1.y * h.y + e1.z * h.z;
      if (std::fabs(det) < 1e-9f) continue;
      const Vec3 s = start - p0;
      const float u = (s.x * h.x + s.y * h.y + s.z * h.z) / det;
      const Vec3 q = Cross(s, e1);
      const float v = (along.x * q.x + along.y * q.y + along.z * q.z) / det;
      const float t = (e2.x * q.x + e2.y * q.y + e2.z * q.z) / det;
      if (u >= 0 && v >= 0 && u + v <= 1 && t >= 0 && t <= 1) return true;
    }
    return false;
  }
  Vec3 Low() const {
    Vec3 low = vertices[0].position;
    for (const LoadedVertex& v : vertices)
      low = {std::min(low.x, v.position.x), std::min(low.y, v.position.y), std::min(low.z, v.position.z)};
    return low;
  }
  Vec3 High() const {
    Vec3 high = vertices[0].position;
    for (const LoadedVertex& v : vertices)
      high = {std::max(high.x, v.position.x), std::max(high.y, v.position.y), std::max(high.z, v.position.z)};
    return high;
  }
};

float Dot3(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length3(const Vec3& a) { return std::sqrt(Dot3(a, a)); }

// Texel at (u, v) with wrapping, as the point-sampling device reads it.
const BYTE* Texel(const IDirect3DTexture8* texture, float u, float v) {
  const int w = static_cast<int>(texture->width), h = static_cast<int>(texture->height);
  const int x = ((static_cast<int>(std::floor(u * w)) % w) + w) % w;
  const int y = ((static_cast<int>(std::floor(v * h)) % h) + h) % h;
  return &texture->rgba[(static_cast<size_t>(y) * w + x) * 4];
}

class ShippedAssets : public ::testing::Test {
 protected:
  ShippedAssets() : inAssets(SourceFile("assets")) {}
  void SetUp() override { Render.Device = &device; }
  void TearDown() override {
    ReleaseModel(&model);
    ReleaseBoltModel();
  }
  void ExpectEveryTextureLoads(IDirect3DTexture8** textures, DWORD count) {
    for (DWORD i = 0; i < count; ++i) EXPECT_NE(textures[i], nullptr) << "texture of material " << i;
  }

  WorkingDir inAssets;
  RecordingDevice device;
  SceneObject model;
};

TEST_F(ShippedAssets, FighterHasTheCountsTheDetailKeysAndHitTestsNeed) {
  LoadModel(&model, "falc.x");
  ASSERT_NE(model.mesh, nullptr);
  EXPECT_EQ(model.mesh->GetNumVertices(), model.mesh->GetMaxVertices());
  EXPECT_GE(model.mesh->GetNumVertices(), 1500u);
  EXPECT_LE(model.mesh->GetNumVertices(), 2500u);
  EXPECT_GE(model.materialCount, 2u);
  EXPECT_LE(model.materialCount, 4u);
  ExpectEveryTextureLoads(model.textures, model.materialCount);
  EXPECT_GE(model.radius, 100.0f);
  EXPECT_LE(model.radius, 130.0f);

  const Shape shape(model.mesh);
  // About 200 long, nose forward, and the hit tests' sphere about the origin holds all of it.
  EXPECT_NEAR(shape.High().z - shape.Low().z, 200.0f, 10.0f);
  EXPECT_GT(shape.High().z, -shape.Low().z - 10.0f);
  for (const LoadedVertex& v : shape.vertices) ASSERT_LE(Length3(v.position), model.radius);
}

TEST_F(ShippedAssets, FighterFacesOutward) {
  LoadModel(&model, "falc.x");
  ASSERT_NE(model.mesh, nullptr);
  const Shape shape(model.mesh);
  Vec3 centroid;
  for (const LoadedVertex& v : shape.vertices) centroid += v.position;
  centroid /= static_cast<float>(shape.vertices.size());
  size_t awayFromCentroid = 0;
  double volume = 0;  // by the divergence theorem: positive when the fronts face out
  for (size_t f = 0; f < shape.FaceCount(); ++f) {
    volume += Dot3(shape.Corner(f, 0).position, Cross(shape.Corner(f, 1).position, shape.Corner(f, 2).position)) / 6;
    const Vec3 front = shape.FrontNormal(f);
    const Vec3 smooth = shape.Corner(f, 0).normal + shape.Corner(f, 1).normal + shape.Corner(f, 2).normal;
    // Each face's clockwise side is the side its normals light.
    ASSERT_GT(Dot3(front, smooth), 0.0f) << "face " << f;
    const Vec3 middle =
        (shape.Corner(f, 0).position + shape.Corner(f, 1).position + shape.Corner(f, 2).position) * (1.0f / 3.0f);
    if (Dot3(front, middle - centroid) > 0) ++awayFromCentroid;
  }
  EXPECT_GT(awayFromCentroid, shape.FaceCount() / 2);
  EXPECT_GT(volume, 50000.0);  // the hull alone encloses more than this
}

// Volleys start at (+-60, -5, 100) in the ship's frame: there is a gun there, and
// a bolt leaving it along +z does not run into its own ship.
TEST_F(ShippedAssets, FighterGunsSitAtTheVolleyOriginsWithAClearLineOfFire) {
  LoadModel(&model, "falc.x");
  ASSERT_NE(model.mesh, nullptr);
  const Shape shape(model.mesh);
  for (float side : {1.0f, -1.0f}) {
    const Vec3 muzzle = {60 * side, -5, 100};
    float nearest = 1e9f;
    for (const LoadedVertex& v : shape.vertices) nearest = std::min(nearest, Length3(v.position - muzzle));
    EXPECT_LT(nearest, 3.0f) << "side " << side;

    EXPECT_FALSE(shape.Crosses({60 * side, -5, 96}, {0, 0, 1000})) << "side " << side;
    // The barrel itself is solid from the side.
    EXPECT_TRUE(shape.Crosses({60 * side + 20, -5, 90}, {-20, 0, 0})) << "side " << side;
  }
}

TEST_F(ShippedAssets, IndicatorIsABrightChevronPointingUpAndFacingTheEye) {
  LoadModel(&model, "ti.x");
  ASSERT_NE(model.mesh, nullptr);
  ASSERT_GE(model.materialCount, 1u);
  ExpectEveryTextureLoads(model.textures, model.materialCount);
  const Shape shape(model.mesh);
  const Vec3 low = shape.Low(), high = shape.High();
  EXPECT_NEAR(high.x - low.x, 3.0f, 0.6f);
  EXPECT_LT(high.y - low.y, 3.5f);
  EXPECT_LT(high.z - low.z, 0.2f);
  // The topmost point is the tip, on the centre line.
  const auto top =
      std::max_element(shape.vertices.begin(), shape.vertices.end(),
                       [](const LoadedVertex& a, const LoadedVertex& b) { return a.position.y < b.position.y; });
  EXPECT_NEAR(top->position.x, 0.0f, 0.01f);
  for (size_t f = 0; f < shape.FaceCount(); ++f) EXPECT_LT(shape.FrontNormal(f).z, 0.0f) << "face " << f;
  // The nearest layer, the chevron itself, shows opaque bright texels.
  for (const LoadedVertex& v : shape.vertices) {
    if (v.position.z > low.z + 0.01f) continue;
    const BYTE* t = Texel(model.textures[0], v.u, v.v);
    EXPECT_EQ(t[3], 255);
    EXPECT_GT(std::max({t[0], t[1], t[2]}), 200);
  }
}

TEST_F(ShippedAssets, BoltIsAStreakInTheUpForwardPlaneSeenFromEitherSide) {
  LoadBoltModel();
  ASSERT_NE(Render.BoltModel.mesh, nullptr);
  ASSERT_GE(Render.BoltModel.materialCount, 1u);
  ExpectEveryTextureLoads(Render.BoltModel.textures, Render.BoltModel.materialCount);
  const Shape shape(Render.BoltModel.mesh);
  const Vec3 low = shape.Low(), high = shape.High();
  EXPECT_EQ(low.x, 0.0f);
  EXPECT_EQ(high.x, 0.0f);
  EXPECT_NEAR(high.y - low.y, 8.0f, 1.0f);
  EXPECT_NEAR(high.z - low.z, 150.0f, 5.0f);
  bool facesMinusX = false, facesPlusX = false;
  for (size_t f = 0; f < shape.FaceCount(); ++f) {
    const float x = shape.FrontNormal(f).x;
    facesMinusX = facesMinusX || x < 0;
    facesPlusX = facesPlusX || x > 0;
  }
  EXPECT_TRUE(facesMinusX);
  EXPECT_TRUE(facesPlusX);

  // Across the middle of the streak: an opaque bright core, blended texels beside
  // it, and edges below the alpha test's 32 so the quad's outline never shows.
  const IDirect3DTexture8* texture = Render.BoltModel.textures[0];
  const float v = 0.3f;
  const BYTE* core = Texel(texture, 0.5f, v);
  EXPECT_GE(core[3], 200);
  EXPECT_GT(core[0] + core[1] + core[2], 600);
  EXPECT_LT(Texel(texture, 0.01f, v)[3], 32);
  EXPECT_LT(Texel(texture, 0.99f, v)[3], 32);
  int blended = 0;
  for (int x = 0; x < static_cast<int>(texture->width); ++x) {
    const BYTE alpha = Texel(texture, (x + 0.5f) / texture->width, v)[3];
    if (alpha >= 32 && alpha < 200) ++blended;
  }
  EXPECT_GE(blended, 4);
}

}  // namespace
