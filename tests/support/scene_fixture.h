#pragma once
// A small world for drawing and cockpit tests: the player's ship heading
// ShipList, fleet ships and bolts made in code, Camera and TargetIndicator,
// the frame timer and a recording device with its HUD font. The test starts from
// the game's reset state, and the reset after it empties the world again.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/recording/recording_device.h"
#include "render/render_state.h"
#include "support/full_detail_pmesh.h"
#include "world/game_state.h"

// A flat strip of quads in the z = 0 plane, two faces per quad, in the drawing's
// vertex format; faces take attributes 0, 1, ... in turn.
inline ID3DXMesh* MakeStripMesh(IDirect3DDevice8* device, DWORD quads, DWORD attributeCount = 1) {
  constexpr DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
  auto* mesh = new ID3DXMesh(D3DXMESH_MANAGED, fvf, device);
  struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
  };
  std::vector<Vertex> vertices;
  for (DWORD i = 0; i <= quads; ++i) {
    const float x = static_cast<float>(i);
    vertices.push_back({x, 0, 0, 0, 0, -1, x, 0});
    vertices.push_back({x, 1, 0, 0, 0, -1, x, 1});
  }
  mesh->vertexData.resize(vertices.size() * sizeof(Vertex));
  std::memcpy(mesh->vertexData.data(), vertices.data(), mesh->vertexData.size());
  for (DWORD q = 0; q < quads; ++q) {
    const uint32_t a = 2 * q, b = 2 * q + 1, c = 2 * q + 2, d = 2 * q + 3;
    mesh->indices.insert(mesh->indices.end(), {a, b, c, c, b, d});
    mesh->attributes.push_back((2 * q) % attributeCount);
    mesh->attributes.push_back((2 * q + 1) % attributeCount);
  }
  mesh->SortFacesByAttribute();
  return mesh;
}

// The strip as a progressive mesh at full detail.
inline ID3DXPMesh* MakeStripPMesh(IDirect3DDevice8* device, DWORD quads, DWORD attributeCount = 1) {
  return ToFullDetailPMesh(MakeStripMesh(device, quads, attributeCount));
}

inline D3DMATERIAL8 Material(float r, float g, float b) {
  D3DMATERIAL8 m{};
  m.Diffuse = {r, g, b, 1.0f};
  m.Ambient = m.Diffuse;
  return m;
}

// A model made in code; SceneObjects borrow it the way fleet ships borrow FleetModel's.
struct TestModel {
  ID3DXPMesh* mesh = nullptr;
  D3DMATERIAL8 materials[2] = {Material(1, 0, 0), Material(0, 1, 0)};
  IDirect3DTexture8* textures[2] = {nullptr, nullptr};
  DWORD materialCount = 1;

  ~TestModel() {
    if (mesh) mesh->Release();
  }
  void LendTo(SceneObject* object) {
    object->mesh = mesh;
    object->materials = materials;
    object->textures = textures;
    object->materialCount = materialCount;
  }
};

inline void Place(SceneObject* object, const Vec3& position) {
  object->position = position;
  object->world.SetRow(3, position);
}

class SceneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Objects.Camera = &camera;
    Objects.TargetIndicator = &indicator;
    Objects.Timer = &timer;
    Render.Device = &device;
    FontDescription description{12, 8, FW_BOLD, false, "Verdana"};
    device.CreateFontFromDescription(description, &Render.HudFont);
    timer.elapsed = 0.01f;
    World.PlayerShip = new Ship();
  }

  Ship* AddShip(const Vec3& position, TestModel* model = nullptr) {
    Ship* ship = new Ship();
    Place(ship, position);
    if (model) model->LendTo(ship);
    return ship;
  }

  // A bolt flying along forward from position, fired by a shooter that stood there.
  Bolt* AddBolt(const Vec3& position, const Vec3& right, const Vec3& up, const Vec3& forward) {
    Ship* shooter = new Ship();
    shooter->world.SetRow(0, right);
    shooter->world.SetRow(1, up);
    shooter->world.SetRow(2, forward);
    Place(shooter, position);
    Bolt* bolt = new Bolt(shooter, Vec3(0, 0, 0));
    DestroyShip(shooter);
    return bolt;
  }

  SceneObject camera;
  SceneObject indicator;
  FrameTimer timer;
  RecordingDevice device;
};
