#pragma once
// One picture: the fleet, the bolts, the target indicator and the HUD.
#include "world/scene_object.h"

constexpr int kHudTextSize = 64;

// HUD lines 2 to 4, written by the cockpit view; empty until first written.
extern char TargetIdText[kHudTextSize];
extern char DistanceText[kHudTextSize];
extern char HullText[kHudTextSize];

extern Mat4 ViewMatrix;  // the view of the latest frame: the inverse of the camera's world

void RenderFrame(SceneObject* camera);

// Draws one model at world, one subset per material; nothing without a mesh.
void DrawModel(const Mat4& world, ID3DXBaseMesh* mesh, const D3DMATERIAL8* materials,
               IDirect3DTexture8* const* textures, DWORD materialCount);
