#pragma once
// Loading the models: progressive meshes for the fleet and the target indicator,
// a plain mesh for the bolts.
#include <string>

// BoltModel is in render/render_state.h.
#include "render/render_state.h"
#include "world/scene_object.h"

// Models are looked for in the working directory, then in the installed data
// folder; the texture names of a model found there are taken relative to it.

// Each load answers why it failed ("no such file in the working directory"), or ""
// when the model loaded: the caller tells the user, in its own name and where its
// user looks.

// Fills object (in its construction state) from a .x file; a failure leaves it
// without a model.
std::string LoadModel(SceneObject* object, const char* fileName);
// Loads "bolt.x" into BoltModel.
std::string LoadBoltModel();
// The same with `dataFolder` ("" for none) in place of the installed data folder.
std::string LoadModelFrom(SceneObject* object, const char* fileName, const std::string& dataFolder);
std::string LoadBoltModelFrom(const std::string& dataFolder);
// The name of the file LoadBoltModel reads.
inline constexpr const char* kBoltModelFile = "bolt.x";

// Gives back what LoadModel or LoadBoltModel made (the running program keeps its
// models to the end; tests and tools that load many release them).
void ReleaseModel(SceneObject* object);
void ReleaseBoltModel();
