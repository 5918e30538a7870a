#pragma once
// One picture: the fleet, the bolts, the target indicator and the HUD.
// The HUD's texts, its frame-rate lines and ViewMatrix are in render/render_state.h.
#include "render/render_state.h"
#include "world/scene_object.h"

void RenderFrame(SceneObject* camera);

// A picture of words only, in the HUD's lines from the top (at most kHudLines of
// them): what start-up is doing while it makes and first draws a fleet, which takes
// seconds when it is large.
constexpr int kHudLines = 12;
void RenderWordsPicture(const char* const* lines, int count);

// Draws one model at world, one subset per material; nothing without a mesh.
void DrawModel(const Mat4& world, ID3DXBaseMesh* mesh, const D3DMATERIAL8* materials,
               IDirect3DTexture8* const* textures, DWORD materialCount);
