#pragma once
// Loading the models: progressive meshes for the fleet and the target indicator,
// a plain mesh for the bolts.
#include <string>

// BoltModel is in render/render_state.h.
#include "render/render_state.h"
#include "world/scene_object.h"

// Models are looked for in the working directory, then in the installed data
// folder; the texture names of a model found there are taken relative to it.

// Fills object (in its construction state) from a .x file; a failure leaves it
// without a model and says on stderr which file and why.
void LoadModel(SceneObject* object, const char* fileName);
// Loads "bolt.x" into BoltModel.
void LoadBoltModel();
// The same with `dataFolder` ("" for none) in place of the installed data folder.
void LoadModelFrom(SceneObject* object, const char* fileName, const std::string& dataFolder);
void LoadBoltModelFrom(const std::string& dataFolder);

// Gives back what LoadModel or LoadBoltModel made (the running program keeps its
// models to the end; tests and tools that load many release them).
void ReleaseModel(SceneObject* object);
void ReleaseBoltModel();
