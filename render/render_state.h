#pragma once
// What only drawing needs, in one record reset by assigning it {}: the device and font
// (render/graphics.cpp), the bolts' model (render/model.cpp), the view and the HUD
// (render/cockpit_view.cpp, render/scene_render.cpp).
#include <cstdint>

#include "platform/d3d8.h"
#include "platform/d3dx_font.h"
#include "platform/d3dx_math.h"
#include "platform/d3dx_mesh.h"

struct BoltModelData {
  ID3DXMesh* mesh = nullptr;
  D3DMATERIAL8* materials = nullptr;
  IDirect3DTexture8** textures = nullptr;
  DWORD materialCount = 0;
};

constexpr int kHudTextSize = 64;

// The HUD's frame-rate lines, refreshed on every 11th frame and shown unchanged between.
struct HudFrameRate {
  float frameCounter = 0.0f;  // frames since the last refresh
  float fps = 0.0f;
  float polysPerSec = 0.0f;
  int32_t polygons = 0;  // faces drawn for the visible ships in the latest frame
  char fpsText[kHudTextSize] = {};
  char polysPerSecText[kHudTextSize] = {};
};

struct RenderState {
  IDirect3D8* Direct3DObject = nullptr;
  IDirect3DDevice8* Device = nullptr;
  HFONT HudGdiFont = nullptr;
  ID3DXFont* HudFont = nullptr;  // null when no font could be made: the HUD is then not drawn
  BoltModelData BoltModel;
  Mat4 ViewMatrix;  // the view of the latest frame: the inverse of the camera's world
  // HUD lines 2 to 4, written by the cockpit view; empty until first written.
  char TargetIdText[kHudTextSize] = {};
  char DistanceText[kHudTextSize] = {};
  char HullText[kHudTextSize] = {};
  HudFrameRate HudRate;
};
extern RenderState Render;

// Render back to its start-up value; every pointer becomes null without releasing what
// it pointed to (the program, a tool or a test owns that).
void ResetRenderState();
