// The same work on Linux and in WebAssembly under node, for the web build's figures
// side by side (scripts/bench-web): one combat frame of the 2 000-ship fleet and the
// game's load of knot.x. Google Benchmark has no WebAssembly build here, so this
// program times itself the same way on both: the median of many runs.
//   bench_web [CORPUS_DIR]
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/in_turn.h"
#include "platform/d3dx_mesh.h"
#include "render/model.h"
#include "sim/battle.h"
#include "sim/simulation_step.h"
#include "world/game_state.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr uint32_t kSeed = 20240;
constexpr int kShips = 2000;

double CombatFrameMs() {
  SceneObject model;
  const std::string falc = (std::filesystem::path(DROVIK_SOURCE_DIR) / "assets/falc.x").string();
  if (!LoadModel(&model, falc.c_str()).empty() || model.mesh == nullptr) return -1;
  BuildBattle(kShips, kSeed, &model);
  BattleSummary warmUp;
  RunBattleFrames(60, kDt, &warmUp);  // the bolts of the first second in flight
  std::vector<double> frames;
  for (int i = 0; i < 300; ++i) frames.push_back(in_turn::Seconds([] { StepSimulation(kDt); }));
  ResetWorld();
  ReleaseModel(&model);
  return 1000.0 * in_turn::Median(frames);
}

// The load as the game makes it: file, parse, merge, adjacency and materials.
double LoadMs(const std::string& path) {
  std::vector<double> loads;
  for (int i = 0; i < 21; ++i) {
    bool ok = false;
    loads.push_back(in_turn::Seconds([&] {
      ID3DXBuffer* adjacency = nullptr;
      ID3DXBuffer* materials = nullptr;
      DWORD materialCount = 0;
      ID3DXMesh* mesh = nullptr;
      ok = SUCCEEDED(
          D3DXLoadMeshFromX(path.c_str(), D3DXMESH_MANAGED, nullptr, &adjacency, &materials, &materialCount, &mesh));
      if (!ok) return;
      mesh->Release();
      materials->Release();
      adjacency->Release();
    }));
    if (!ok) return -1;
  }
  return 1000.0 * in_turn::Median(loads);
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path corpus = argc > 1 ? argv[1] : DROVIK_XCORPUS_DIR;
  std::printf("combat_frame_2000_ships_ms %.3f\n", CombatFrameMs());
  std::printf("knot_x_load_ms %.3f\n", LoadMs((corpus / "files/dxsdk-legacy/Media/misc/knot.x").string()));
  return 0;
}
