#pragma once
// A fleet model for battles: the project's own falc.x, or until it exists a corpus model
// of fighter size (the small corpus models could never be hit at the fleet's distances).
#include <filesystem>

#include "render/model.h"
#include "support/test_support.h"

inline std::filesystem::path FleetModelFile() {
  const std::filesystem::path own = SourceFile("assets/falc.x");
  if (std::filesystem::exists(own)) return own;
  return CorpusFile("dxsdk-legacy/Media/Tiny/tiny.x");
}

// Loads the model for the scope of a test and gives it back afterwards.
class LoadedFleetModel {
 public:
  LoadedFleetModel() {
    const std::filesystem::path file = FleetModelFile();
    if (!file.empty()) LoadModel(&model, file.string().c_str());
  }
  ~LoadedFleetModel() { ReleaseModel(&model); }
  LoadedFleetModel(const LoadedFleetModel&) = delete;
  LoadedFleetModel& operator=(const LoadedFleetModel&) = delete;

  bool Loaded() const { return model.mesh != nullptr; }
  SceneObject model;
};
