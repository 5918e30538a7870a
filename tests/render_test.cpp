// The scene and the HUD as the device sees them, through the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "render/cockpit_view.h"
#include "render/scene_render.h"
#include "support/scene_fixture.h"

namespace {

// Tests set up the scene, draw, then query the recorded calls. Draws and DrawsOf hand back
// pointers to records, not copies, so their results are to be read before the next DrawFrame
// clears the log.
class RenderTest : public SceneFixture {
 protected:
  // One frame; the log then holds only that frame's calls.
  void DrawFrame() {
    // Without this, draws and texts of earlier frames would be counted too, and HudTexts().at(0)
    // would go on giving the first frame's line.
    device.ClearLog();
    RenderFrame(Objects.Camera);
  }

  std::vector<const RecordedCall*> Draws() const { return device.Calls(DeviceCall::DrawSubset); }

  // Picks draws by mesh address and keeps their order, so index 0 is the one submitted first.
  // Objects that share a mesh, such as the ships of one fleet, can only be told apart by their
  // matrix.
  std::vector<const RecordedCall*> DrawsOf(const ID3DXBaseMesh* mesh) const {
    std::vector<const RecordedCall*> out;
    for (const RecordedCall* call : Draws())
      if (call->mesh == mesh) out.push_back(call);
    return out;
  }

  // Copies the words into strings, so a list taken after one frame can still be compared once a
  // later frame has been drawn. Index 0 is the top line of the HUD.
  std::vector<std::string> HudTexts() const {
    std::vector<std::string> texts;
    for (const RecordedCall* call : device.Calls(DeviceCall::DrawText)) texts.emplace_back(call->text);
    return texts;
  }
};

// Catches the NaN or infinity that normalizing a zero-length vector would leave in a matrix.
bool IsFinite(const Mat4& m) {
  for (const auto& row : m.m)
    for (float v : row)
      if (!std::isfinite(v)) return false;
  return true;
}

// The tolerance is absolute and per component, which suits the unit-length axes compared here.
// EXPECT rather than ASSERT lets one failure report all three components.
void ExpectNear(const Vec3& actual, const Vec3& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

TEST_F(RenderTest, FrameIsClearedDrawnAndPresentedInOrder) {
  TestModel fleet;
  fleet.mesh = MakeStripPMesh(&device, 2);
  AddShip({0, 0, 500}, &fleet);
  Place(&camera, {5, 6, 7});

  DrawFrame();

  const auto& calls = device.calls;
  ASSERT_FALSE(calls.empty());
  // The view has to reach the device before anything is drawn, so it is expected ahead of even the
  // clear.
  EXPECT_EQ(calls.front().kind, DeviceCall::SetTransform);
  EXPECT_EQ(calls.front().state, D3DTS_VIEW);
  Mat4 expectedView;
  ASSERT_TRUE(D3DXMatrixInverse(&expectedView, nullptr, &camera.world));
  EXPECT_EQ(calls.front().matrix, expectedView);
  EXPECT_EQ(Render.ViewMatrix, expectedView);
  // A check by plain number, since both comparisons above rest on D3DXMatrixInverse: a camera at x
  // = 5 gives a view whose translation row starts with -5.
  EXPECT_NEAR(calls.front().matrix.m[3][0], -5.0f, 1e-6f);

  // Guards the fixed indexes below: calls[1], calls[2] and calls[size - 2] need a log of at least
  // that length.
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[1].kind, DeviceCall::Clear);
  EXPECT_EQ(calls[1].value, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  EXPECT_EQ(calls[1].color, 0xFF000000u);
  EXPECT_EQ(calls[1].z, 1.0f);
  EXPECT_EQ(calls[1].stencil, 0u);
  EXPECT_EQ(calls[2].kind, DeviceCall::BeginScene);
  EXPECT_EQ(calls[calls.size() - 2].kind, DeviceCall::EndScene);
  EXPECT_EQ(calls.back().kind, DeviceCall::Present);
  // The order of the outer calls doesn't show where the draws fall, so each mesh and text draw is
  // checked for having been recorded between BeginScene and EndScene.
  for (const RecordedCall& call : calls) {
    if (call.kind == DeviceCall::DrawSubset || call.kind == DeviceCall::DrawText) {
      EXPECT_TRUE(call.insideScene);
    }
  }
}

TEST_F(RenderTest, TheFirstShipIsNeverDrawn) {
  TestModel fleet;
  fleet.mesh = MakeStripPMesh(&device, 2);
  fleet.LendTo(World.PlayerShip);  // even with a model and flagged visible
  Place(World.PlayerShip, {1, 2, 3});
  Ship* a = AddShip({0, 0, 500}, &fleet);
  Ship* b = AddShip({0, 0, 900}, &fleet);

  DrawFrame();

  // The player's ship was lent the same mesh, so drawing it would show up here as a third entry.
  // The matrices also fix the order: ships are drawn in the order they were added.
  const auto draws = DrawsOf(fleet.mesh);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->matrix, a->world);
  EXPECT_EQ(draws[1]->matrix, b->world);
}

TEST_F(RenderTest, InvisibleShipsAndBoltsAreSkippedButTheIndicatorIsAlwaysDrawn) {
  TestModel fleet, indicatorModel;
  fleet.mesh = MakeStripPMesh(&device, 2);
  indicatorModel.mesh = MakeStripPMesh(&device, 1);
  indicatorModel.LendTo(&indicator);
  indicator.visible = 0;  // never consulted
  auto* boltMesh = MakeStripMesh(&device, 1);
  Render.BoltModel.mesh = boltMesh;
  Render.BoltModel.materials = fleet.materials;
  Render.BoltModel.textures = fleet.textures;
  Render.BoltModel.materialCount = 1;

  Ship* shown = AddShip({0, 0, 500}, &fleet);
  Ship* hidden = AddShip({0, 0, 700}, &fleet);
  hidden->visible = 0;
  Bolt* shownBolt = AddBolt({100, 0, 300}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  Bolt* hiddenBolt = AddBolt({-100, 0, 300}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  hiddenBolt->visible = 0;
  // Drawing a bolt writes its turned axes back into its world matrix, so a copy from before the
  // frame shows whether the hidden bolt was touched.
  const Mat4 hiddenBoltWorld = hiddenBolt->world;

  DrawFrame();

  const auto ships = DrawsOf(fleet.mesh);
  ASSERT_EQ(ships.size(), 1u);
  EXPECT_EQ(ships[0]->matrix, shown->world);
  const auto bolts = DrawsOf(boltMesh);
  ASSERT_EQ(bolts.size(), 1u);
  // Only the position row is compared, because the axes of a drawn bolt are turned to the eye
  // during the frame.
  EXPECT_EQ(bolts[0]->matrix.Row(3), shownBolt->position);
  EXPECT_EQ(hiddenBolt->world, hiddenBoltWorld) << "an unseen bolt is not turned either";
  EXPECT_EQ(DrawsOf(indicatorModel.mesh).size(), 1u);

  // The mesh was made by this test, which gives up its reference only after the last lookup by the
  // mesh's address.
  boltMesh->Release();
}

TEST_F(RenderTest, ShipsAreLitAndEverythingAfterThemIsNot) {
  TestModel fleet, indicatorModel;
  fleet.mesh = MakeStripPMesh(&device, 2);
  indicatorModel.mesh = MakeStripPMesh(&device, 1);
  indicatorModel.LendTo(&indicator);
  auto* boltMesh = MakeStripMesh(&device, 1);
  Render.BoltModel = {boltMesh, fleet.materials, fleet.textures, 1};
  AddShip({0, 0, 500}, &fleet);
  AddShip({0, 0, 600}, &fleet);
  AddBolt({100, 0, 300}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  device.lighting = FALSE;  // whatever the previous frame left

  DrawFrame();

  const auto ships = DrawsOf(fleet.mesh);
  ASSERT_EQ(ships.size(), 2u);
  // Each recorded draw carries the lighting state of its own moment, so the order of switching can
  // be checked after the frame is over. As lighting started off, lit ships mean the frame switched
  // it on itself.
  for (const RecordedCall* draw : ships) EXPECT_TRUE(draw->lighting);
  ASSERT_EQ(DrawsOf(boltMesh).size(), 1u);
  EXPECT_FALSE(DrawsOf(boltMesh)[0]->lighting);
  ASSERT_EQ(DrawsOf(indicatorModel.mesh).size(), 1u);
  EXPECT_FALSE(DrawsOf(indicatorModel.mesh)[0]->lighting);
  EXPECT_FALSE(device.lighting) << "the frame ends with lighting off";

  boltMesh->Release();
}

// Each subset is drawn with its own material and texture; a null texture draws it untextured.
TEST_F(RenderTest, EverySubsetGetsItsMaterialAndTextureOrNone) {
  TestModel fleet;
  fleet.mesh = MakeStripPMesh(&device, 2, 2);
  fleet.materialCount = 2;
  auto* texture = new IDirect3DTexture8(1, 1, {255, 255, 255, 255});
  fleet.textures[0] = texture;
  fleet.textures[1] = nullptr;
  AddShip({0, 0, 500}, &fleet);
  // Subset 1 has a null texture, so the frame must unset the texture explicitly. If it merely
  // skipped the call, this leftover, or subset 0's texture, would be recorded for subset 1.
  device.texture = texture;  // left over from an earlier draw

  DrawFrame();

  const auto draws = DrawsOf(fleet.mesh);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->value, 0u);
  EXPECT_EQ(draws[0]->texture, texture);
  // The two materials are told apart by colour: full red is looked for in subset 0 and full green
  // in subset 1.
  EXPECT_EQ(draws[0]->material.Diffuse.r, 1.0f);
  EXPECT_EQ(draws[1]->value, 1u);
  EXPECT_EQ(draws[1]->texture, nullptr);
  EXPECT_EQ(draws[1]->material.Diffuse.g, 1.0f);
  // A draw call is logged by subset number, so the face counts make sure that both subsets really
  // hold geometry.
  EXPECT_GT(draws[0]->faces, 0u);
  EXPECT_GT(draws[1]->faces, 0u);
  texture->Release();
}

TEST_F(RenderTest, ObjectsWithoutAMeshDrawNothing) {
  TestModel fleet;  // materials but no mesh, as after a failed load
  AddShip({0, 0, 500}, &fleet);
  Render.BoltModel = {nullptr, fleet.materials, fleet.textures, 1};
  AddBolt({100, 0, 300}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});

  DrawFrame();

  EXPECT_TRUE(Draws().empty());
  // Not even a world matrix may be sent for an object without a mesh, so the mesh has to be
  // checked before the transform is set.
  for (const RecordedCall* call : device.Calls(DeviceCall::SetTransform)) EXPECT_NE(call->state, D3DTS_WORLD);
  EXPECT_EQ(HudTexts().at(7), "polygons: 0");
}

// The expected axes follow from the other fields. Right is boltPosition minus eye, with its part
// along forward removed and the rest scaled to length 1. Up is forward cross right. Forward must
// have unit length.
struct BoltFacingCase {
  const char* name;
  Vec3 eye;
  Vec3 boltPosition;
  Vec3 forward;
  Vec3 expectedRight;  // straight away from the eye, square to the line of flight
  Vec3 expectedUp;
};
// Lets googletest show the case's name in its messages instead of the raw bytes of the struct.
void PrintTo(const BoltFacingCase& c, std::ostream* os) { *os << c.name; }

class BoltFacingTest : public RenderTest, public ::testing::WithParamInterface<BoltFacingCase> {};

TEST_P(BoltFacingTest, BoltTurnsAboutItsLineOfFlightToFaceTheEye) {
  const BoltFacingCase& c = GetParam();
  auto* boltMesh = MakeStripMesh(&device, 1);
  TestModel materials;
  Render.BoltModel = {boltMesh, materials.materials, materials.textures, 1};
  Place(&camera, c.eye);
  // Start from axes that are wrong on purpose.
  Bolt* bolt = AddBolt(c.boltPosition, {0.3f, 0.4f, 0.5f}, {0.9f, 0.1f, 0.2f}, c.forward);

  DrawFrame();

  const auto draws = DrawsOf(boltMesh);
  ASSERT_EQ(draws.size(), 1u);
  const Mat4& drawn = draws[0]->matrix;
  // The frame must store the turned matrix in the bolt, not just send it to the device.
  EXPECT_EQ(drawn, bolt->world) << "the turned axes stay in the bolt";
  // Right and up are computed, so they get a tolerance. Forward and position must come through
  // unchanged and are compared exactly.
  ExpectNear(drawn.Row(0), c.expectedRight, "right");
  ExpectNear(drawn.Row(1), c.expectedUp, "up");
  EXPECT_EQ(drawn.Row(2), c.forward);
  EXPECT_EQ(drawn.Row(3), c.boltPosition);
  // The fourth column has to stay 0, 0, 0, 1 for an affine transform; its first and last entries
  // are checked here.
  EXPECT_EQ(drawn.m[0][3], 0.0f);
  EXPECT_EQ(drawn.m[3][3], 1.0f);

  boltMesh->Release();
}

// Slanted, worked through: the eye-to-bolt direction is (0, 0, 1) and its dot product with forward
// is 0.8. Taking away 0.8 times (0.6, 0, 0.8) leaves (-0.48, 0, 0.36), of length 0.6, which scales
// to (-0.8, 0, 0.6).
INSTANTIATE_TEST_SUITE_P(Eyes, BoltFacingTest,
                         ::testing::Values(
                             // Flying across the view: the right axis points away from the eye, deeper into the screen.
                             BoltFacingCase{"Side", {0, 0, 0}, {0, 0, 100}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
                             // Seen from above its line of flight: the right axis points down, away from the eye.
                             BoltFacingCase{"Above", {0, 100, 100}, {0, 0, 100}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
                             BoltFacingCase{"Below", {0, -50, 100}, {0, 0, 100}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                             // Off its line at a slant: only the part of the eye direction square to the flight counts.
                             BoltFacingCase{
                                 "Slanted", {0, 0, 0}, {0, 0, 100}, {0.6f, 0, 0.8f}, {-0.8f, 0, 0.6f}, {0, -1, 0}}),
                         [](const ::testing::TestParamInfo<BoltFacingCase>& info) { return info.param.name; });

// When the flight runs along the eye-to-bolt direction, removing the part along forward leaves a
// zero vector. There is then no right axis to normalize, so the bolt is left out and its matrix
// must stay as it was.
TEST_F(RenderTest, BoltOnTheEyesLineOfFlightIsNotDrawnThatFrame) {
  auto* boltMesh = MakeStripMesh(&device, 1);
  TestModel materials;
  Render.BoltModel = {boltMesh, materials.materials, materials.textures, 1};
  Bolt* headOn = AddBolt({0, 0, 500}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});  // flying straight at the eye
  // Same place as the other bolt, with only the flight direction different, so the position can't
  // be what decides which one is drawn.
  Bolt* across = AddBolt({0, 0, 500}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0});
  const Mat4 headOnWorld = headOn->world;

  DrawFrame();

  const auto draws = DrawsOf(boltMesh);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->matrix, across->world);
  EXPECT_EQ(headOn->world, headOnWorld);
  EXPECT_TRUE(IsFinite(headOn->world));

  // Once the eye has moved off the line, it is drawn again.
  Place(&camera, {10, 0, 0});
  // With the eye at x = 10 the direction to the bolt is (-10, 0, 500). Without its part along z,
  // (-10, 0, 0) remains, which can be normalized again.
  DrawFrame();
  EXPECT_EQ(DrawsOf(boltMesh).size(), 2u);
  EXPECT_TRUE(IsFinite(headOn->world));

  boltMesh->Release();
}

TEST_F(RenderTest, HudLinesStandInTheirRectanglesInWhite) {
  Frame.FrameStats = {3, 201, 14, 500, 20, 2};

  DrawFrame();

  const auto texts = device.Calls(DeviceCall::DrawText);
  ASSERT_EQ(texts.size(), 12u);
  for (int k = 1; k <= 12; ++k) {
    const RecordedCall& line = *texts[k - 1];
    EXPECT_EQ(line.rect.left, 1) << "line " << k;
    EXPECT_EQ(line.rect.right, 200) << "line " << k;
    EXPECT_EQ(line.rect.top, 15 * (k - 1) + 1) << "line " << k;
    EXPECT_EQ(line.rect.bottom, 15 * k) << "line " << k;
    EXPECT_EQ(line.color, 0xFFFFFFFFu) << "line " << k;
    // A count of -1 tells DrawText that the string ends at its null character.
    EXPECT_EQ(line.count, -1) << "line " << k;
    EXPECT_EQ(line.format, 0u) << "line " << k;
  }
  EXPECT_STREQ(texts[4]->text, "vis objects: 3");
  EXPECT_STREQ(texts[5]->text, "shipcount: 201");
  EXPECT_STREQ(texts[6]->text, "boltcount: 14");
  EXPECT_STREQ(texts[9]->text, "LineSphereTests: 500");
  EXPECT_STREQ(texts[10]->text, "LineObjectTests: 20");
  EXPECT_STREQ(texts[11]->text, "LineObjectHits: 2");
}

TEST_F(RenderTest, FrameRateAndPolygonRateRefreshOnEveryEleventhFrame) {
  TestModel fleet;
  fleet.mesh = MakeStripPMesh(&device, 1);  // 2 faces
  // Every polygon figure below is built on 2 faces per ship, so the test stops here if the mesh
  // differs.
  ASSERT_EQ(fleet.mesh->GetNumFaces(), 2u);
  for (int i = 0; i < 4; ++i) AddShip({0, 0, 500.0f + 100.0f * i}, &fleet);
  // From the reset state the frame counter stands at 0 and both lines are empty.
  const std::string fpsBefore = Render.HudRate.fpsText;
  const std::string polysBefore = Render.HudRate.polysPerSecText;

  // Frames 1 to 10: the player's ship and four fleet ships of 2 faces count 10 polygons.
  timer.elapsed = 0.1f;
  for (int frame = 1; frame <= 10; ++frame) {
    DrawFrame();
    EXPECT_EQ(HudTexts().at(0), fpsBefore) << "frame " << frame;
    EXPECT_EQ(HudTexts().at(8), polysBefore) << "frame " << frame;
  }
  EXPECT_EQ(HudTexts().at(7), "polygons: 10");

  // Frame 11 refreshes with this frame's time and the previous frame's polygons,
  // even though this frame counts fewer.
  timer.elapsed = 0.5f;
  // Hiding one ship drops this frame to 4 x 2 = 8 polygons. The rate thus tells the frames apart:
  // 10 / 0.5 = 20.0 from the previous frame, where this frame's 8 would give 16.0.
  World.ShipList.tail->visible = 0;
  DrawFrame();
  EXPECT_EQ(HudTexts().at(0), "fps: 2.0");
  EXPECT_EQ(HudTexts().at(8), "polys per sec: 20.0");
  EXPECT_EQ(HudTexts().at(7), "polygons: 8");

  // The next refresh comes 11 frames later.
  timer.elapsed = 0.25f;
  for (int frame = 1; frame <= 10; ++frame) {
    DrawFrame();
    EXPECT_EQ(HudTexts().at(0), "fps: 2.0") << "frame " << frame;
  }
  // The eleventh frame since the last refresh: 1 / 0.25 = 4.0 frames and 8 / 0.25 = 32.0 polygons
  // per second.
  DrawFrame();
  EXPECT_EQ(HudTexts().at(0), "fps: 4.0");
  EXPECT_EQ(HudTexts().at(8), "polys per sec: 32.0");
}

// The expected figure is 50 faces times the visible ships, counting the player's if flagged: 6
// ships with 2 hidden, plus the player, give 5 x 50 = 250. It is 0 when no fleet ship or no mesh
// is there to supply a face count.
struct PolygonCase {
  const char* name;
  int fleetShips;
  int hiddenFleetShips;  // the last ones of the list
  bool playerVisible;
  bool fleetHasMesh;
  int expected;
};
void PrintTo(const PolygonCase& c, std::ostream* os) { *os << c.name; }

class PolygonRuleTest : public RenderTest, public ::testing::WithParamInterface<PolygonCase> {};

// Every visible ship, the player's included, counts the fleet mesh's faces at its current detail.
TEST_P(PolygonRuleTest, CountsTheFleetMeshOncePerVisibleShip) {
  const PolygonCase& c = GetParam();
  TestModel fleet;
  if (c.fleetHasMesh) {
    fleet.mesh = MakeStripPMesh(&device, 25);
    ASSERT_EQ(fleet.mesh->GetNumFaces(), 50u);
  }
  World.PlayerShip->visible = c.playerVisible ? 1 : 0;
  for (int i = 0; i < c.fleetShips; ++i) {
    Ship* ship = AddShip({0, 0, 500.0f + 10.0f * i}, &fleet);
    // Hides the tail of the list: with 6 ships and 2 hidden, those at i = 4 and i = 5.
    ship->visible = i >= c.fleetShips - c.hiddenFleetShips ? 0 : 1;
  }

  DrawFrame();

  char expected[kHudTextSize];
  std::snprintf(expected, sizeof expected, "polygons: %d", c.expected);
  EXPECT_EQ(HudTexts().at(7), expected);
}

INSTANTIATE_TEST_SUITE_P(Scenes, PolygonRuleTest,
                         ::testing::Values(PolygonCase{"FourVisibleFleetShipsAndThePlayer", 4, 0, true, true, 250},
                                           PolygonCase{"HiddenShipsDoNotCount", 6, 2, true, true, 250},
                                           PolygonCase{"PlayerNotFlagged", 4, 0, false, true, 200},
                                           PolygonCase{"OnlyThePlayer", 0, 0, true, true, 0},
                                           PolygonCase{"FleetWithoutAMesh", 4, 0, true, false, 0}),
                         [](const ::testing::TestParamInfo<PolygonCase>& info) { return info.param.name; });

TEST_F(RenderTest, PolygonsFollowTheFleetMeshDetail) {
  TestModel fleet;
  fleet.mesh = MakeStripPMesh(&device, 25);
  AddShip({0, 0, 500}, &fleet);
  // Lowers the detail after the ship was added, so a face count remembered from that moment would
  // give the wrong total.
  fleet.mesh->SetNumVertices(fleet.mesh->GetMinVertices());
  const DWORD lowFaces = fleet.mesh->GetNumFaces();
  ASSERT_LT(lowFaces, 50u);

  DrawFrame();

  char expected[kHudTextSize];
  // Twice the faces, as the player's ship counts along with the one fleet ship.
  std::snprintf(expected, sizeof expected, "polygons: %u", 2 * lowFaces);
  EXPECT_EQ(HudTexts().at(7), expected);
}

TEST_F(RenderTest, TargetLinesKeepTheirTextWhenTheTargetIsGone) {
  TestModel fleet;
  fleet.mesh = MakeStripPMesh(&device, 1);
  // Offsets of 30 and 40 make a distance of exactly 50, the figure expected on the HUD.
  Ship* target = AddShip({0, 30, 40}, &fleet);
  target->hull = 70.0f;
  World.PlayerShip->target = target;
  UpdateCockpitView();
  DrawFrame();
  char id[kHudTextSize];
  // The id is turned into text while the ship still exists; nothing after DestroyShip reads the
  // target again.
  std::snprintf(id, sizeof id, "Target ID: %i", target->id);
  const auto before = HudTexts();
  EXPECT_EQ(before.at(1), id);
  EXPECT_EQ(before.at(2), "Distance: 50.0");
  EXPECT_EQ(before.at(3), "Hull: 70");

  DestroyShip(target);
  // Destroying the ship must also clear the player's target, or the next UpdateCockpitView would
  // follow a pointer to a ship that is gone.
  ASSERT_EQ(World.PlayerShip->target, nullptr);
  UpdateCockpitView();
  DrawFrame();

  const auto after = HudTexts();
  EXPECT_EQ(after.at(1), before.at(1));
  EXPECT_EQ(after.at(2), before.at(2));
  EXPECT_EQ(after.at(3), before.at(3));
}

TEST_F(RenderTest, WithoutAFontTheSceneIsStillDrawnButNoText) {
  TestModel fleet;
  fleet.mesh = MakeStripPMesh(&device, 1);
  AddShip({0, 0, 500}, &fleet);
  Render.HudFont = nullptr;

  DrawFrame();

  EXPECT_TRUE(device.Calls(DeviceCall::DrawText).empty());
  EXPECT_EQ(DrawsOf(fleet.mesh).size(), 1u);
  // The missing font may skip the text only; the frame still has to run through to Present.
  EXPECT_EQ(device.calls.back().kind, DeviceCall::Present);
}

// What start-up shows while a large fleet is made and first drawn: its words in the
// HUD's first lines, on black, and not one ship, however many there are.
TEST_F(RenderTest, WordsPictureShowsItsLinesAndNothingElse) {
  TestModel fleet;
  fleet.mesh = MakeStripPMesh(&device, 1);
  AddShip({0, 0, 500}, &fleet);
  const char* const lines[] = {"made 7 ships", "drawing them..."};

  device.ClearLog();
  RenderWordsPicture(lines, 2);

  const auto& calls = device.calls;
  // Clear, BeginScene, two texts, EndScene and Present make six. The exact count rules out a draw
  // for the ship added above, and a view transform as well.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].kind, DeviceCall::Clear);
  EXPECT_EQ(calls[0].value, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  EXPECT_EQ(calls[0].color, 0xFF000000u);
  EXPECT_EQ(calls[1].kind, DeviceCall::BeginScene);
  for (int k = 1; k <= 2; ++k) {
    const RecordedCall& line = calls[1 + k];
    ASSERT_EQ(line.kind, DeviceCall::DrawText) << "line " << k;
    EXPECT_STREQ(line.text, lines[k - 1]);
    EXPECT_EQ(line.rect.top, 15 * (k - 1) + 1) << "line " << k;
    EXPECT_EQ(line.rect.bottom, 15 * k) << "line " << k;
    EXPECT_EQ(line.color, 0xFFFFFFFFu) << "line " << k;
  }
  EXPECT_EQ(calls[4].kind, DeviceCall::EndScene);
  EXPECT_EQ(calls[5].kind, DeviceCall::Present);

  // Without a font the picture is still a black one.
  Render.HudFont = nullptr;
  // Needed here because the first picture's two texts are still in the log and would fail the
  // check for no text.
  device.ClearLog();
  RenderWordsPicture(lines, 2);
  EXPECT_TRUE(device.Calls(DeviceCall::DrawText).empty());
  EXPECT_EQ(device.calls.back().kind, DeviceCall::Present);
}

}  // namespace
