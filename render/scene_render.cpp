/*
 * Draws pictures with Direct3D 8 from the global world and render state. RenderFrame sets the view
 * from the camera, then draws lit ships, unlit bolts, the target indicator and the HUD inside one
 * BeginScene and EndScene pair before presenting. RenderWordsPicture follows the same clear, draw
 * and present path with text alone. Models go through DrawModel and text through DrawHudLine;
 * neither checks the device or font, so their callers do.
 */
#include "render/scene_render.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/contract.h"
#include "render/render_state.h"
#include "world/game_state.h"

// Entry i of both arrays belongs to mesh subset i, so each must hold materialCount entries. The
// transform, material and texture set here stay on the device afterwards.
void DrawModel(const Mat4& world, ID3DXBaseMesh* mesh, const D3DMATERIAL8* materials,
               IDirect3DTexture8* const* textures, DWORD materialCount) {
  if (!mesh) return;
  Render.Device->SetTransform(D3DTS_WORLD, &world);
  for (DWORD i = 0; i < materialCount; ++i) {
    Render.Device->SetMaterial(&materials[i]);
    Render.Device->SetTexture(0, textures[i]);
    mesh->DrawSubset(i);
  }
}

namespace {

constexpr D3DCOLOR kHudColor = 0xFFFFFFFF;
constexpr D3DCOLOR kBackground = 0xFF000000;

void DrawObject(const SceneObject& object) {
  DrawModel(object.world, object.mesh, object.materials, object.textures, object.materialCount);
}

// Turns the bolt about its line of flight so that its right axis points away from
// the eye. False when the eye lies on that line: the bolt has no side to show.
bool FaceEye(Bolt* bolt, const Vec3& eye) {
  const Vec3 forward = bolt->world.Row(2);
  const Vec3 toEye = eye - bolt->position;
  Vec3 up = Cross(toEye, forward);
  const float length = D3DXVec3Length(&up);
  // The negated comparison also catches a NaN length, and isfinite an overflowed one. Returning
  // before the division leaves the bolt's axes as they were.
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  up /= length;
  bolt->world.SetRow(1, up);
  bolt->world.SetRow(0, Cross(up, forward));
  return true;
}

// Every ship flagged visible, the player's included, counts the fleet mesh's faces
// at its current detail; without a fleet ship there is no mesh to count.
int32_t CountPolygons() {
  const Ship* first = World.ShipList.head;
  const Ship* second = first ? first->next : nullptr;
  if (!second || !second->mesh) return 0;
  const int64_t faces = second->mesh->GetNumFaces();
  // The sum is kept in 64 bits so that a large fleet cannot overflow it before it is clamped to
  // INT32_MAX.
  int64_t total = 0;
  for (const Ship* ship = first; ship; ship = ship->next)
    if (ship->visible) total += faces;
  return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

void DrawHudLine(int line, const char* text) {
  RECT rect{1, 15 * (line - 1) + 1, 200, 15 * line};
  Render.HudFont->DrawTextA(text, -1, &rect, 0, kHudColor);
}

}  // namespace

void RenderWordsPicture(const char* const* lines, int count) {
  DROVIK_ASSERT(count >= 0 && count <= kHudLines, "a words picture holds the HUD's lines at most");
  if (!Render.Device) return;
  Render.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
  Render.Device->BeginScene();
  // Without a font the cleared background is still presented.
  if (Render.HudFont)
    for (int i = 0; i < count; ++i) DrawHudLine(i + 1, lines[i]);
  Render.Device->EndScene();
  Render.Device->Present(nullptr, nullptr, nullptr, nullptr);
}

void RenderFrame(SceneObject* camera) {
  if (!Render.Device || !camera) return;

  // A camera matrix without an inverse keeps the last view.
  D3DXMatrixInverse(&Render.ViewMatrix, nullptr, &camera->world);
  Render.Device->SetTransform(D3DTS_VIEW, &Render.ViewMatrix);
  Render.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
  Render.Device->BeginScene();

  // The first ship is the player's: the eye looks out of it.
  Render.Device->SetRenderState(D3DRS_LIGHTING, TRUE);
  // An empty list and a list holding the player's ship alone both draw nothing here.
  for (const Ship* ship = World.ShipList.head ? World.ShipList.head->next : nullptr; ship; ship = ship->next)
    if (ship->visible) DrawObject(*ship);

  // Lighting stays off for the bolts and the target indicator, so the ships' pass has to turn it
  // on again each frame.
  Render.Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  for (Bolt* bolt = World.BoltList.head; bolt; bolt = bolt->next) {
    // FaceEye has to run before DrawModel reads bolt->world. It is tried on visible bolts only,
    // and a bolt seen exactly end-on is skipped for this frame.
    if (!bolt->visible || !FaceEye(bolt, camera->position)) continue;
    DrawModel(bolt->world, Render.BoltModel.mesh, Render.BoltModel.materials, Render.BoltModel.textures,
              Render.BoltModel.materialCount);
  }

  if (Objects.TargetIndicator) DrawObject(*Objects.TargetIndicator);

  HudFrameRate& rate = Render.HudRate;
  rate.frameCounter += 1.0f;
  // Once reset to 0, the counter passes 10 on the eleventh frame, so both rate texts stand still
  // long enough to be read.
  if (rate.frameCounter > 10.0f) {
    // The rate comes from the timer's current reading, not from an average over the eleven frames.
    // An elapsed time of 0.02 gives 50 fps, and 1500 polygons then give 75000 per second.
    rate.fps = 1.0f / (Objects.Timer ? Objects.Timer->elapsed : 0.0f);
    std::snprintf(rate.fpsText, kHudTextSize, "fps: %0.1f", static_cast<double>(rate.fps));
    // polygons still holds the previous frame's count here.
    rate.polysPerSec = static_cast<float>(rate.polygons) * rate.fps;
    std::snprintf(rate.polysPerSecText, kHudTextSize, "polys per sec: %0.1f", static_cast<double>(rate.polysPerSec));
    rate.frameCounter = 0.0f;
  }

  // The other lines are written afresh every frame.
  char visObjectsText[kHudTextSize];
  char shipCountText[kHudTextSize];
  char boltCountText[kHudTextSize];
  char polygonsText[kHudTextSize];
  char lineSphereTestsText[kHudTextSize];
  char lineObjectTestsText[kHudTextSize];
  char lineObjectHitsText[kHudTextSize];

  // A missing font skips only the drawing. The polygon count below is still stored, since the next
  // rate update reads it.
  const bool hud = Render.HudFont != nullptr;
  if (hud) {
    DrawHudLine(1, rate.fpsText);
    DrawHudLine(2, Render.TargetIdText);
    DrawHudLine(3, Render.DistanceText);
    DrawHudLine(4, Render.HullText);
  }
  std::snprintf(visObjectsText, kHudTextSize, "vis objects: %d", Frame.FrameStats.visibleObjects);
  if (hud) DrawHudLine(5, visObjectsText);
  std::snprintf(shipCountText, kHudTextSize, "shipcount: %d", Frame.FrameStats.shipsUpdated);
  if (hud) DrawHudLine(6, shipCountText);
  std::snprintf(boltCountText, kHudTextSize, "boltcount: %d", Frame.FrameStats.boltsUpdated);
  if (hud) DrawHudLine(7, boltCountText);
  rate.polygons = CountPolygons();
  std::snprintf(polygonsText, kHudTextSize, "polygons: %d", rate.polygons);
  std::snprintf(lineSphereTestsText, kHudTextSize, "LineSphereTests: %d", Frame.FrameStats.LineSphereTests);
  std::snprintf(lineObjectTestsText, kHudTextSize, "LineObjectTests: %d", Frame.FrameStats.LineObjectTests);
  std::snprintf(lineObjectHitsText, kHudTextSize, "LineObjectHits: %d", Frame.FrameStats.LineObjectHits);
  if (hud) {
    DrawHudLine(8, polygonsText);
    DrawHudLine(9, rate.polysPerSecText);
    DrawHudLine(10, lineSphereTestsText);
    DrawHudLine(11, lineObjectTestsText);
    DrawHudLine(12, lineObjectHitsText);
  }

  Render.Device->EndScene();
  Render.Device->Present(nullptr, nullptr, nullptr, nullptr);
}
