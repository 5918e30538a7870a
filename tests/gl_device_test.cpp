// The OpenGL device drawing into a real context (SDL's offscreen driver on
// Mesa), set up by CreateGraphics and read back pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d3d8.h"
#include "platform/d3dx_font.h"
#include "platform/d3dx_math.h"
#include "platform/d3dx_mesh.h"
#include "platform/device_readback.h"
#include "platform/win32.h"
#include "render/graphics.h"
#include "support/test_window.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr const char* kClass = "GLDEVICETEST";
constexpr float kGlobalAmbient = 128.0f / 255.0f;  // CreateGraphics' 0x00808080

struct Rgba {
  int r, g, b, a;
};

// Vertex bytes in the order of the format bits: position, normal, colour, texture coordinates.
struct VertexWriter {
  std::vector<BYTE> bytes;
  void Floats(std::initializer_list<float> values) {
    for (float v : values) {
      BYTE b[4];
      std::memcpy(b, &v, 4);
      bytes.insert(bytes.end(), b, b + 4);
    }
  }
  // A D3DCOLOR is 0xAARRGGBB, so on a little-endian machine its bytes lie in memory as blue,
  // green, red, alpha. Nothing here checks the layout: the order of the calls must match the
  // format given to Mesh.
  void Colour(D3DCOLOR c) {
    BYTE b[4];
    std::memcpy(b, &c, 4);
    bytes.insert(bytes.end(), b, b + 4);
  }
};

// What is left out is zero, so a test sees only the terms it names. The alpha tests set their
// alpha through the diffuse colour.
D3DMATERIAL8 Material(D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient = {}, D3DCOLORVALUE emissive = {}) {
  D3DMATERIAL8 m{};
  m.Diffuse = diffuse;
  m.Ambient = ambient;
  m.Emissive = emissive;
  return m;
}

// The window is shared by the whole suite, while graphics are created and released around each
// test, so a render state changed by one test does not reach the next. Tests build meshes with the
// helpers, open a scene with Begin, draw, and get the pixels from Picture.
class GlDeviceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Must come before the window is created, since SDL reads the variable when its video starts.
    // The last argument overrides a value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    windows = new TestWindowClass(kClass);
    window = windows->Create(WS_OVERLAPPEDWINDOW, 0, 0, kWidth, kHeight);
  }
  static void TearDownTestSuite() {
    delete windows;
    windows = nullptr;
    window = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(window, nullptr) << "no window on SDL's offscreen driver";
    ASSERT_EQ(CreateGraphics(window, 0), 1);
    device = Render.Device;
    // With an identity view the eye sits at the origin and looks along +z, so the z given to
    // WorldAt is directly the depth.
    const Mat4 identity = IdentityMatrix();
    device->SetTransform(D3DTS_VIEW, &identity);
  }

  void TearDown() override {
    // Meshes go before the device. A test that releases one of them itself must take it out of
    // this list first, or it would be released twice.
    for (ID3DXMesh* mesh : meshes) mesh->Release();
    meshes.clear();
    ReleaseGraphics();
  }

  ID3DXMesh* Mesh(DWORD fvf, const VertexWriter& vertices, std::vector<uint32_t> indices) {
    auto* mesh = new ID3DXMesh(D3DXMESH_MANAGED, fvf, device);
    mesh->vertexData = vertices.bytes;
    mesh->indices = std::move(indices);
    // One attribute per triangle, all 0, so DrawSubset(0) draws the whole mesh. The buffers are
    // filled by hand after construction, which is why Changed() has to follow.
    mesh->attributes.assign(mesh->indices.size() / 3, 0);
    mesh->Changed();
    meshes.push_back(mesh);
    return mesh;
  }

  // A triangle around the view axis, clockwise as seen (Direct3D's front face), with one normal.
  ID3DXMesh* LitTriangle(Vec3 normal, bool clockwise = true) {
    VertexWriter v;
    // From lower left over the top to lower right is clockwise with y up; the other index order
    // swaps the last two corners. The origin lies inside the triangle, so the centre pixel hits
    // it, also after a turn about z.
    const float corners[3][2] = {{-3, -3}, {0, 3}, {3, -3}};
    for (const auto& c : corners) {
      v.Floats({c[0], c[1], 0.0f});
      v.Floats({normal.x, normal.y, normal.z});
    }
    return Mesh(D3DFVF_XYZ | D3DFVF_NORMAL, v,
                clockwise ? std::vector<uint32_t>{0, 1, 2} : std::vector<uint32_t>{0, 2, 1});
  }

  // A square of side 2 * half at depth z in front of the eye, in one colour, lighting off.
  ID3DXMesh* ColouredSquare(float half, float z, D3DCOLOR colour) {
    VertexWriter v;
    const float corners[4][2] = {{-half, half}, {half, half}, {half, -half}, {-half, -half}};
    for (const auto& c : corners) {
      v.Floats({c[0], c[1], z});
      v.Colour(colour);
    }
    return Mesh(D3DFVF_XYZ | D3DFVF_DIFFUSE, v, {0, 1, 2, 0, 2, 3});
  }

  void World(const Mat4& m) { device->SetTransform(D3DTS_WORLD, &m); }
  void WorldAt(float z) {
    Mat4 m;
    D3DXMatrixTranslation(&m, 0.0f, 0.0f, z);
    World(m);
  }

  void Begin(D3DCOLOR background = 0xFF000000) {
    // Depth is cleared to 1, the farthest value. Without that, a second picture in the same test
    // would be depth-tested against the first.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), S_OK);
  }

  std::vector<BYTE> Picture() {
    // Ends the scene before reading, so a test that wants another picture must call Begin again.
    device->EndScene();
    std::vector<BYTE> pixels(kWidth * kHeight * 4);
    EXPECT_EQ(ReadBackBuffer(device, 0, 0, kWidth, kHeight, pixels.data()), S_OK);
    return pixels;
  }

  static Rgba At(const std::vector<BYTE>& pixels, int x, int y) {
    // Four bytes a pixel in the order red, green, blue, alpha, with row 0 at the top. Pixel (32,
    // 24) starts at byte (24 * 64 + 32) * 4 = 6272.
    const BYTE* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  static Rgba Centre(const std::vector<BYTE>& pixels) { return At(pixels, kWidth / 2, kHeight / 2); }

  // Takes components from 0 to 1 and a tolerance in steps of 1/255. Expected values are not
  // clamped, so a sum above 1 would fail even on a saturated pixel; alpha is not compared.
  static void ExpectColour(Rgba actual, float r, float g, float b, int tolerance, const char* what) {
    EXPECT_NEAR(actual.r, r * 255.0f, tolerance) << what;
    EXPECT_NEAR(actual.g, g * 255.0f, tolerance) << what;
    EXPECT_NEAR(actual.b, b * 255.0f, tolerance) << what;
  }

  static TestWindowClass* windows;
  static HWND window;
  IDirect3DDevice8* device = nullptr;
  std::vector<ID3DXMesh*> meshes;
};

TestWindowClass* GlDeviceTest::windows = nullptr;
HWND GlDeviceTest::window = nullptr;

TEST_F(GlDeviceTest, ClearFillsTheTargetWithTheColourByChannel) {
  // Three different channel values, so that two swapped channels cannot go unnoticed.
  Begin(0xFF336699);
  const Rgba c = Centre(Picture());
  EXPECT_EQ(c.r, 0x33);
  EXPECT_EQ(c.g, 0x66);
  EXPECT_EQ(c.b, 0x99);
}

TEST_F(GlDeviceTest, LitTriangleFollowsTheLightingEquationInWorldSpace) {
  // The world turns the normal; light 0 of CreateGraphics shines along (-1, -1, -1).
  const Vec3 normal{0.6f, 0.0f, 0.8f};
  Mat4 turn, move, world;
  const Vec3 zAxis{0.0f, 0.0f, 1.0f};
  D3DXMatrixRotationAxis(&turn, &zAxis, 1.2f);
  D3DXMatrixTranslation(&move, 0.0f, 0.0f, 10.0f);
  // Vectors are rows here, so the left factor acts first: the triangle turns about its own centre
  // and is then moved to depth 10. The other order gives the same picture only because the move
  // lies along the turning axis.
  D3DXMatrixMultiply(&world, &turn, &move);
  // The normal as a row vector times the rotation alone; the translation must not touch a
  // direction. It comes to about (0.22, 0.56, 0.80).
  const Vec3 worldNormal{normal.x * turn.m[0][0] + normal.y * turn.m[1][0] + normal.z * turn.m[2][0],
                         normal.x * turn.m[0][1] + normal.y * turn.m[1][1] + normal.z * turn.m[2][1],
                         normal.x * turn.m[0][2] + normal.y * turn.m[1][2] + normal.z * turn.m[2][2]};
  // Each component of the unit vector towards the light, which is the light's direction reversed:
  // (1, 1, 1) / sqrt(3).
  const float toLight = 1.0f / std::sqrt(3.0f);
  const float nDotL = std::max(0.0f, (worldNormal.x + worldNormal.y + worldNormal.z) * toLight);
  const float untransformed = std::max(0.0f, (normal.x + normal.y + normal.z) * toLight);
  // The two values are about 0.910 and 0.808, so the margin over 0.1 is slim: another angle or
  // normal may need a new choice of both.
  ASSERT_GT(std::fabs(nDotL - untransformed), 0.1f) << "the case must tell world from model space";

  const D3DCOLORVALUE diffuse{0.8f, 0.6f, 0.4f, 1.0f}, ambient{0.2f, 0.4f, 0.1f, 1.0f}, emissive{0.05f, 0.0f, 0.1f, 0};
  ID3DXMesh* triangle = LitTriangle(normal);
  Begin();
  const D3DMATERIAL8 material = Material(diffuse, ambient, emissive);
  device->SetMaterial(&material);
  World(world);
  EXPECT_EQ(triangle->DrawSubset(0), S_OK);
  const Rgba c = Centre(Picture());
  // Emissive, plus ambient times the global ambient, plus diffuse times N.L. For red that is 0.05
  // + 0.2 * 0.502 + 0.8 * 0.910 = 0.879, or about 224 of 255. All three sums stay below 1, so no
  // clamping hides an error.
  ExpectColour(c, emissive.r + ambient.r * kGlobalAmbient + diffuse.r * nDotL,
               emissive.g + ambient.g * kGlobalAmbient + diffuse.g * nDotL,
               emissive.b + ambient.b * kGlobalAmbient + diffuse.b * nDotL, 2, "lit colour");
}

TEST_F(GlDeviceTest, FacesTurnedAwayFromTheLightGetOnlyEmissiveAndAmbient) {
  ID3DXMesh* triangle = LitTriangle({0.0f, 0.0f, -1.0f});  // N.L < 0
  Begin();
  // N.L is about -0.58. The white diffuse makes the clamp to zero visible: a negative term let
  // through would darken the pixel far below the expected sum.
  const D3DMATERIAL8 material = Material({1, 1, 1, 1}, {0.5f, 0.25f, 0.0f, 1}, {0.0f, 0.1f, 0.2f, 0});
  device->SetMaterial(&material);
  WorldAt(10.0f);
  triangle->DrawSubset(0);
  ExpectColour(Centre(Picture()), 0.5f * kGlobalAmbient, 0.1f + 0.25f * kGlobalAmbient, 0.2f, 2, "unlit side");
}

TEST_F(GlDeviceTest, CounterClockwiseFacesAreCulled) {
  ID3DXMesh* triangle = LitTriangle({0.0f, 0.0f, -1.0f}, false);
  Begin();
  // White by emission whatever the light does, so a face that was drawn at all would show against
  // the black background.
  const D3DMATERIAL8 material = Material({1, 1, 1, 1}, {}, {1, 1, 1, 0});
  device->SetMaterial(&material);
  WorldAt(10.0f);
  triangle->DrawSubset(0);
  ExpectColour(Centre(Picture()), 0, 0, 0, 0, "culled");
}

TEST_F(GlDeviceTest, NearerGeometryHidesFartherInEitherDrawingOrder) {
  ID3DXMesh* nearRed = ColouredSquare(3.0f, 0.0f, 0xFFFF0000);
  // Twice the size at twice the depth: half-sides 3 at 10 and 6 at 20 cover the same pixels, so
  // depth alone decides which colour is seen.
  ID3DXMesh* farGreen = ColouredSquare(6.0f, 0.0f, 0xFF00FF00);
  // These vertices carry a colour and no normal, so the lighting is switched off to show the
  // colour as it is.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  for (bool nearFirst : {true, false}) {
    Begin();
    WorldAt(nearFirst ? 10.0f : 20.0f);
    (nearFirst ? nearRed : farGreen)->DrawSubset(0);
    WorldAt(nearFirst ? 20.0f : 10.0f);
    (nearFirst ? farGreen : nearRed)->DrawSubset(0);
    ExpectColour(Centre(Picture()), 1, 0, 0, 0, nearFirst ? "near drawn first" : "far drawn first");
  }
}

TEST_F(GlDeviceTest, GeometryNearerThanTheNearPlaneIsClipped) {
  ID3DXMesh* square = ColouredSquare(0.2f, 0.0f, 0xFFFFFFFF);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  // The square is centred on the view axis at both depths, so only the near plane can keep it from
  // the centre pixel.
  for (float z : {0.5f, 1.5f}) {  // the near plane is at 1
    Begin();
    WorldAt(z);
    square->DrawSubset(0);
    const Rgba c = Centre(Picture());
    EXPECT_EQ(c.r, z < 1.0f ? 0 : 255) << "square at " << z;
  }
}

struct AlphaCase {
  int alpha;
  bool drawn;
};

TEST_F(GlDeviceTest, AlphaBelowTheReferenceIsDiscardedAndFromItOnBlended) {
  // 31 and 32 lie on either side of the alpha reference that CreateGraphics leaves set; the test
  // itself sets none.
  for (const AlphaCase& c : {AlphaCase{31, false}, AlphaCase{32, true}, AlphaCase{200, true}}) {
    ID3DXMesh* triangle = LitTriangle({0.0f, 0.0f, -1.0f});
    Begin(0xFF0000FF);  // blue behind
    const float a = c.alpha / 255.0f;
    const D3DMATERIAL8 material = Material({0, 0, 0, a}, {}, {1, 1, 1, 0});  // white by emission
    device->SetMaterial(&material);
    WorldAt(10.0f);
    triangle->DrawSubset(0);
    const Rgba p = Centre(Picture());
    if (c.drawn) {
      // White at alpha a over blue gives red and green a * 1 + (1 - a) * 0, while blue stays full.
      // Alpha 32 gives about (32, 32, 255).
      ExpectColour(p, a, a, a + (1.0f - a), 2, "blended over blue");
    } else {
      ExpectColour(p, 0, 0, 1, 0, "discarded");
    }
  }
}

TEST_F(GlDeviceTest, AlphaTestKeepsWhatItsComparisonPasses) {
  struct ComparisonCase {
    const char* name;
    DWORD function;
    bool below, at, above;  // drawn with alpha below, at and above the reference
  };
  const ComparisonCase cases[] = {
      {"never", D3DCMP_NEVER, false, false, false},
      {"less", D3DCMP_LESS, true, false, false},
      {"equal", D3DCMP_EQUAL, false, true, false},
      {"less or equal", D3DCMP_LESSEQUAL, true, true, false},
      {"greater", D3DCMP_GREATER, false, false, true},
      {"not equal", D3DCMP_NOTEQUAL, true, false, true},
      {"greater or equal", D3DCMP_GREATEREQUAL, false, true, true},
      {"always", D3DCMP_ALWAYS, true, true, true},
  };
  constexpr int kReference = 100;
  ID3DXMesh* triangle = LitTriangle({0.0f, 0.0f, -1.0f});
  // With blending off a pixel that passes replaces the blue outright, so the result is plain white
  // or plain blue, whatever the alpha.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHAREF, kReference);
  for (const ComparisonCase& c : cases) {
    device->SetRenderState(D3DRS_ALPHAFUNC, c.function);
    // Direct neighbours, 99, 100 and 101, also show that alpha / 255 meets the integer reference
    // exactly; an error of one step would upset the rows for equal and not equal.
    for (int alpha : {kReference - 1, kReference, kReference + 1}) {
      const bool drawn = alpha < kReference ? c.below : (alpha == kReference ? c.at : c.above);
      Begin(0xFF0000FF);                                                                    // blue behind
      const D3DMATERIAL8 material = Material({0, 0, 0, alpha / 255.0f}, {}, {1, 1, 1, 0});  // white by emission
      device->SetMaterial(&material);
      WorldAt(10.0f);
      triangle->DrawSubset(0);
      SCOPED_TRACE(testing::Message() << c.name << ", alpha " << alpha);
      if (drawn) {
        ExpectColour(Centre(Picture()), 1, 1, 1, 1, "drawn");
      } else {
        ExpectColour(Centre(Picture()), 0, 0, 1, 1, "discarded");
      }
    }
  }
}

// A 2 x 2 texture, top row red and green, bottom row blue and (transparent) white.
IDirect3DTexture8* QuadrantTexture(BYTE lastAlpha) {
  // Bytes are red, green, blue, alpha, with the top row first. The caller releases the texture.
  return new IDirect3DTexture8(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, lastAlpha});
}

class TexturedQuadTest : public GlDeviceTest {
 protected:
  // A square filling the view at depth 10, texture coordinates (0, 0) at its top-left.
  ID3DXMesh* TexturedSquare() {
    VertexWriter v;
    // Each row is x, y, u, v. The v coordinate grows downwards while y grows upwards, so the
    // texture's first row lands at the top of the picture.
    const float corners[4][4] = {{-6, 6, 0, 0}, {6, 6, 1, 0}, {6, -6, 1, 1}, {-6, -6, 0, 1}};
    for (const auto& c : corners) {
      v.Floats({c[0], c[1], 0.0f});
      v.Floats({0.0f, 0.0f, 1.0f});
      v.Floats({c[2], c[3]});
    }
    return Mesh(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, v, {0, 1, 2, 0, 2, 3});
  }

  // The texture is still set on the device when this returns; the tests unset it before they
  // release it.
  std::vector<BYTE> Draw(bool lighting, IDirect3DTexture8* texture, const D3DMATERIAL8& material) {
    ID3DXMesh* square = TexturedSquare();
    Begin(0xFF000000);
    device->SetRenderState(D3DRS_LIGHTING, lighting ? TRUE : FALSE);
    device->SetMaterial(&material);
    EXPECT_EQ(device->SetTexture(0, texture), S_OK);
    WorldAt(10.0f);
    square->DrawSubset(0);
    return Picture();
  }

  static Rgba Quadrant(const std::vector<BYTE>& pixels, int column, int row) {
    // Samples the middle of a quarter of the picture, at x 16 or 48 and y 12 or 36, well away from
    // the lines where texels meet.
    return At(pixels, kWidth / 4 + column * kWidth / 2, kHeight / 4 + row * kHeight / 2);
  }
};

TEST_F(TexturedQuadTest, WithoutLightingTexelsShowAsTheyAre) {
  IDirect3DTexture8* texture = QuadrantTexture(255);
  // A black material with alpha 0 would blacken or discard the texels if it counted, so seeing
  // them unchanged shows that it does not.
  const std::vector<BYTE> pixels = Draw(false, texture, Material({0, 0, 0, 0}));
  ExpectColour(Quadrant(pixels, 0, 0), 1, 0, 0, 0, "top left");
  ExpectColour(Quadrant(pixels, 1, 0), 0, 1, 0, 0, "top right");
  ExpectColour(Quadrant(pixels, 0, 1), 0, 0, 1, 0, "bottom left");
  ExpectColour(Quadrant(pixels, 1, 1), 1, 1, 1, 0, "bottom right");
  device->SetTexture(0, nullptr);
  texture->Release();
}

TEST_F(TexturedQuadTest, WithLightingTexelsAreModulatedAndTexelAlphaDecides) {
  // The material's own alpha of 0 does not count with a texture; the texel's 0 does.
  IDirect3DTexture8* texture = QuadrantTexture(0);
  const std::vector<BYTE> pixels = Draw(true, texture, Material({0.5f, 0.5f, 0.5f, 0.0f}));
  const float nDotL = 1.0f / std::sqrt(3.0f);  // normal (0, 0, 1) against light (-1, -1, -1)
  // Texel times diffuse times N.L is 1 * 0.5 * 0.577 = 0.289, about 74 of 255. The material has no
  // ambient or emissive part to add.
  ExpectColour(Quadrant(pixels, 0, 0), 0.5f * nDotL, 0, 0, 2, "top left");
  ExpectColour(Quadrant(pixels, 1, 0), 0, 0.5f * nDotL, 0, 2, "top right");
  ExpectColour(Quadrant(pixels, 0, 1), 0, 0, 0.5f * nDotL, 2, "bottom left");
  // The texel is white, so if it were drawn without regard to its alpha it would show as grey;
  // black means that the background was kept.
  ExpectColour(Quadrant(pixels, 1, 1), 0, 0, 0, 0, "transparent texel");
  device->SetTexture(0, nullptr);
  texture->Release();
}

TEST_F(GlDeviceTest, MeshIsUploadedAgainOnlyAfterItsDataChanged) {
  ID3DXMesh* square = ColouredSquare(3.0f, 0.0f, 0xFFFF0000);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  auto drawCentre = [&] {
    Begin();
    WorldAt(10.0f);
    square->DrawSubset(0);
    return Centre(Picture());
  };
  EXPECT_EQ(drawCentre().r, 255);
  // New colour bytes in place: the device keeps its copy until the mesh says it changed.
  const D3DCOLOR blue = 0xFF0000FF;
  // A vertex is 16 bytes, three floats of position and then the colour, so the colours start at
  // bytes 12, 28, 44 and 60.
  for (int v = 0; v < 4; ++v) std::memcpy(&square->vertexData[v * 16 + 12], &blue, 4);
  // Still red, which proves that the second draw used the device's copy and did not read the mesh
  // again.
  EXPECT_EQ(drawCentre().r, 255);
  square->Changed();
  const Rgba after = drawCentre();
  EXPECT_EQ(after.r, 0);
  EXPECT_EQ(after.b, 255);
}

// Consecutive draws of one mesh with only the world changed are drawn together; the
// picture must be the one drawn a mesh at a time (here forced by a state change between).
TEST_F(GlDeviceTest, ConsecutiveDrawsOfOneMeshDrawTheSamePictureAsOneAtATime) {
  ID3DXMesh* triangle = LitTriangle({0.0f, 0.0f, -1.0f});
  const D3DMATERIAL8 material = Material({0.8f, 0.4f, 0.2f, 1}, {0.2f, 0.2f, 0.2f, 1}, {0.1f, 0, 0.1f, 0});
  device->SetMaterial(&material);
  std::vector<BYTE> pictures[2];
  for (int oneAtATime = 0; oneAtATime < 2; ++oneAtATime) {
    Begin();
    for (int i = 0; i < 12; ++i) {
      // Any change of state separates the draws. The values 0 to 11 all lie below the material's
      // alpha of 255, so the alpha test lets the triangles through as in the first round.
      if (oneAtATime) device->SetRenderState(D3DRS_ALPHAREF, static_cast<DWORD>(i));
      Mat4 turn, place, world;
      const Vec3 axis(0.0f, 0.0f, 1.0f);
      D3DXMatrixRotationAxis(&turn, &axis, 0.3f * static_cast<float>(i));
      // Four columns at x -9 to 9 and three rows at y -6 to 6, with depths 30 to 41. Place, depth
      // and turn differ from one triangle to the next, so a mixed-up world matrix would change the
      // picture.
      D3DXMatrixTranslation(&place, static_cast<float>(i % 4) * 6.0f - 9.0f, static_cast<float>(i / 4) * 6.0f - 6.0f,
                            30.0f + static_cast<float>(i));
      D3DXMatrixMultiply(&world, &turn, &place);
      World(world);
      triangle->DrawSubset(0);
    }
    pictures[oneAtATime] = Picture();
  }
  EXPECT_TRUE(pictures[0] == pictures[1]);
  int lit = 0;
  // Looks at the red byte of each pixel, which the emissive red keeps above zero on any drawn
  // triangle. More than 240 such pixels are asked for, since two black pictures would be equal
  // too.
  for (size_t k = 0; k < pictures[0].size(); k += 4) lit += pictures[0][k] != 0;
  EXPECT_GT(lit, 12 * 20) << "every triangle shows";
}

// New mesh data or a new material between two draws of one mesh: each draw shows what it
// was asked for with, however the device may defer or group its draws.
TEST_F(GlDeviceTest, WhatChangesBetweenTwoDrawsOfOneMeshReachesOnlyTheLater) {
  ID3DXMesh* square = ColouredSquare(1.0f, 0.0f, 0xFFFF0000);
  ID3DXMesh* lit = LitTriangle({0.0f, 0.0f, -1.0f});
  auto at = [&](float x) {
    Mat4 m;
    D3DXMatrixTranslation(&m, x, 0.0f, 10.0f);
    World(m);
  };
  Begin();
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  at(-2.0f);
  square->DrawSubset(0);
  // New vertex colours: the earlier draw keeps the old ones.
  const D3DCOLOR blue = 0xFF0000FF;
  for (int v = 0; v < 4; ++v) std::memcpy(&square->vertexData[v * 16 + 12], &blue, 4);
  square->Changed();
  at(2.0f);
  square->DrawSubset(0);
  const std::vector<BYTE> colours = Picture();
  // In this projection 2 units sideways at depth 10 come to about 11 pixels; the 4 units used
  // further down come to about 22.
  const int left = kWidth / 2 - 11, right = kWidth / 2 + 11;  // the squares' centres
  EXPECT_EQ(At(colours, left, kHeight / 2).r, 255);
  EXPECT_EQ(At(colours, right, kHeight / 2).b, 255);
  EXPECT_EQ(At(colours, right, kHeight / 2).r, 0);

  Begin();
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  // Pure emission over a black diffuse makes the colours independent of the light. The diffuse
  // alpha of 1 is still needed to pass the alpha test.
  const D3DMATERIAL8 red = Material({0, 0, 0, 1}, {}, {1, 0, 0, 0}), green = Material({0, 0, 0, 1}, {}, {0, 1, 0, 0});
  device->SetMaterial(&red);
  at(-4.0f);
  lit->DrawSubset(0);
  device->SetMaterial(&green);
  at(4.0f);
  lit->DrawSubset(0);
  const std::vector<BYTE> materials = Picture();
  // Sampled 8 rows below the middle, where the triangle is wider than at its centre, so a rounding
  // of the position by a pixel still lands inside.
  const Rgba l = At(materials, kWidth / 2 - 22, kHeight / 2 + 8), r = At(materials, kWidth / 2 + 22, kHeight / 2 + 8);
  EXPECT_GT(l.r, 200);
  EXPECT_LT(l.g, 60);
  EXPECT_GT(r.g, 200);
  EXPECT_LT(r.r, 60);
}

TEST_F(GlDeviceTest, MeshWithIndicesPastItsVerticesIsRefused) {
  VertexWriter v;
  v.Floats({0, 0, 0});
  // One vertex only, so index 7 points past the data. The draw must be turned down; a failed
  // HRESULT is negative.
  ID3DXMesh* broken = Mesh(D3DFVF_XYZ, v, {0, 0, 7});
  Begin();
  EXPECT_LT(broken->DrawSubset(0), 0);
  device->EndScene();
}

TEST_F(GlDeviceTest, DrawingOutsideASceneFailsAndLeavesThePicture) {
  ID3DXMesh* square = ColouredSquare(3.0f, 0.0f, 0xFFFFFFFF);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Clears by hand instead of through Begin, because Begin would open the scene that has to be
  // absent here.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  WorldAt(10.0f);
  EXPECT_LT(square->DrawSubset(0), 0);
  // Opened only after the failed draw, since Picture ends a scene before it reads the pixels.
  ASSERT_EQ(device->BeginScene(), S_OK);
  EXPECT_EQ(Centre(Picture()).r, 0);
}

TEST_F(GlDeviceTest, MeshAndTextureOutlivingTheirDeviceAreReleasedSafely) {
  ID3DXMesh* square = ColouredSquare(3.0f, 0.0f, 0xFFFFFFFF);
  IDirect3DTexture8* texture = QuadrantTexture(255);
  Begin();
  // Setting the texture and drawing the mesh make the device deal with both before it goes, so the
  // later releases concern objects it has known.
  device->SetTexture(0, texture);
  device->SetTexture(0, nullptr);
  square->DrawSubset(0);
  device->EndScene();
  // The test releases the square itself, so TearDown must no longer find it in the list.
  meshes.clear();
  ReleaseGraphics();  // the device goes first
  square->Release();
  texture->Release();
  ASSERT_EQ(CreateGraphics(window, 0), 1);  // for TearDown
}

// The device tells its fonts when it goes; a font kept past it draws nothing, still
// measures, and is released without touching the device.
TEST_F(GlDeviceTest, FontOutlivingItsDeviceDrawsNothingAndIsReleasedSafely) {
  ID3DXFont* font = nullptr;
  ASSERT_EQ(D3DXCreateFont(device, Render.HudGdiFont, &font), S_OK);
  ReleaseGraphics();  // the device goes first
  RECT rect{0, 0, kWidth, kHeight};
  EXPECT_EQ(font->DrawTextA("M", -1, &rect, 0, 0xFFFFFFFF), 0);
  constexpr DWORD kCalculateRect = 0x400;  // DT_CALCRECT
  // Measuring still gives the line height of 12, although the same text drawn a line earlier
  // returned 0.
  EXPECT_EQ(font->DrawTextA("M", -1, &rect, kCalculateRect, 0xFFFFFFFF), 12);
  font->Release();
  ASSERT_EQ(CreateGraphics(window, 0), 1);  // for TearDown
}

TEST_F(GlDeviceTest, DrawTextPutsWhitePixelsInsideItsRectangleAndNoneOutside) {
  ASSERT_NE(Render.HudFont, nullptr) << "no font could be made";
  Begin();
  RECT rect{4, 4, 40, 20};  // far narrower than the text: the rest must be clipped
  EXPECT_GT(Render.HudFont->DrawTextA("MMMMMMMMMMMM", -1, &rect, 0, 0xFFFFFFFF), 0);
  const std::vector<BYTE> pixels = Picture();
  int white = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgba p = At(pixels, x, y);
      // Right and bottom are exclusive: the rectangle covers columns 4 to 39 and rows 4 to 19.
      const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
      if (!inside) {
        ASSERT_EQ(p.r + p.g + p.b, 0) << "lit pixel outside the rectangle at " << x << ", " << y;
      } else if (p.r == 255 && p.g == 255 && p.b == 255) {
        // Only full white counts. Fainter pixels at the edges of a glyph are allowed inside the
        // rectangle but do not help to reach the total.
        ++white;
      }
    }
  }
  EXPECT_GT(white, 20);
}

TEST_F(GlDeviceTest, HudFontLinesAreTwelvePixelsHigh) {
  ASSERT_NE(Render.HudFont, nullptr);
  Begin();
  RECT rect{0, 0, kWidth, kHeight};
  EXPECT_EQ(Render.HudFont->DrawTextA("Hg", -1, &rect, 0, 0xFFFFFFFF), 12);
  // Starts with the range inside out, so a picture without text leaves top at 48 and bottom at -1.
  // The height then comes to -48 and fails the check for at least 9.
  int top = kHeight, bottom = -1;
  const std::vector<BYTE> pixels = Picture();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (At(pixels, x, y).r > 0) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  EXPECT_GE(top, 0);
  EXPECT_LT(bottom, 12) << "the glyphs stay inside their line";
  EXPECT_GE(bottom - top + 1, 9) << "an H and a descender fill most of the line";
  // Picture ended the first scene, and text is drawn only inside one. Two lines of 12 pixels make
  // the 24 expected.
  Begin();
  EXPECT_EQ(Render.HudFont->DrawTextA("A\nB", -1, &rect, 0, 0xFFFFFFFF), 24);
  device->EndScene();
}

TEST_F(GlDeviceTest, DrawTextOutsideASceneDrawsNothing) {
  ASSERT_NE(Render.HudFont, nullptr);
  RECT rect{0, 0, kWidth, kHeight};
  EXPECT_EQ(Render.HudFont->DrawTextA("M", -1, &rect, 0, 0xFFFFFFFF), 0);
}

}  // namespace
