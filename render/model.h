#pragma once
// Loading the models: progressive meshes for the fleet and the target indicator,
// a plain mesh for the bolts.
#include "world/scene_object.h"

struct BoltModelData {
  ID3DXMesh* mesh = nullptr;
  D3DMATERIAL8* materials = nullptr;
  IDirect3DTexture8** textures = nullptr;
  DWORD materialCount = 0;
};

extern BoltModelData BoltModel;

// Fills object (in its construction state) from a .x file; a failure leaves it without a model.
void LoadModel(SceneObject* object, const char* fileName);
// Loads "bolt.x" into BoltModel.
void LoadBoltModel();

// Gives back what LoadModel or LoadBoltModel made (the running program keeps its
// models to the end; tests and tools that load many release them).
void ReleaseModel(SceneObject* object);
void ReleaseBoltModel();
