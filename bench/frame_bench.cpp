// Frames per second of the game's own default scene on the OpenGL device in the
// 640 x 480 window: the 200-ship fleet in combat, seen from the player's ship,
// with the bolts, the target indicator and the HUD. Once at full detail and once
// at the lowest detail the Down key reaches. "WholeFrame" is what the frame loop
// does (simulation, view, picture, at a fixed time step of 1/60 s so runs compare);
// "RenderFrame" is the picture alone. Without a display it draws on SDL's
// offscreen driver.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/config.h"
#include "app/frame_timer.h"
#include "bench/support/bench_window.h"
#include "platform/device_readback.h"
#include "platform/win32.h"
#include "render/cockpit_view.h"
#include "render/graphics.h"
#include "render/model.h"
#include "render/scene_render.h"
#include "sim/battle.h"
#include "sim/simulation_step.h"
#include "world/bolt.h"
#include "world/game_state.h"
#include "world/ship.h"

namespace {

constexpr uint32_t kSeed = 20240;
constexpr float kFrameTime = 1.0f / 60.0f;
constexpr DWORD kDetailStep = 100;
constexpr int kFramesPerBattle = 60;  // one second of game time

// The window, the device and the three models, made once for the whole run, the
// way the program's start-up makes them.
bool OpenScene() {
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  if (state != 0) return state == 1;
  state = -1;
  if (!OpenBenchWindow()) return false;

  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(DROVIK_SOURCE_DIR) / "assets");
  Objects.Timer = StartTimer(new FrameTimer);
  Objects.Camera = new SceneObject;
  Objects.TargetIndicator = new SceneObject;
  Objects.FleetModel = new SceneObject;
  LoadModel(Objects.TargetIndicator, "ti.x");
  LoadModel(Objects.FleetModel, Settings.ModelName);
  LoadBoltModel();
  std::filesystem::current_path(saved);
  if (Objects.FleetModel->mesh == nullptr) return false;
  state = 1;
  return true;
}

// Reading a pixel back waits until the GL has finished everything asked of it.
void WaitForDevice() {
  BYTE pixel[4];
  ReadBackBuffer(Render.Device, 0, 0, 1, 1, pixel);
}

// As many Down presses as it takes: the count stops at the first value of 100 or less.
void LowestDetail(ID3DXPMesh* mesh) {
  mesh->SetNumVertices(0xFFFFFFFF);
  for (DWORD n = mesh->GetNumVertices(); n >= kDetailStep + 1; n = mesh->GetNumVertices()) {
    mesh->SetNumVertices(n - kDetailStep);
  }
}

// The default fleet from a fixed seed at the wanted detail, after one frame so
// that the eye sits on the player's ship and every object has been tested.
bool StartBattle(benchmark::State& state, bool lowest) {
  if (!OpenScene()) {
    state.SkipWithError("no GL device or the fleet model did not load");
    return false;
  }
  BuildBattle(Settings.ShipCount, kSeed, Objects.FleetModel);
  if (lowest) {
    LowestDetail(Objects.FleetModel->mesh);
  } else {
    Objects.FleetModel->mesh->SetNumVertices(0xFFFFFFFF);
  }
  StepSimulation(kFrameTime);
  UpdateCockpitView();
  return true;
}

void Report(benchmark::State& state, int64_t visibleShips) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["fleetVertices"] = Objects.FleetModel->mesh->GetNumVertices();
  state.counters["fleetFaces"] = Objects.FleetModel->mesh->GetNumFaces();
  state.counters["visibleObjects"] =
      benchmark::Counter(static_cast<double>(visibleShips), benchmark::Counter::kAvgIterations);
  Objects.FleetModel->mesh->SetNumVertices(0xFFFFFFFF);
  ResetWorld();
}

// The player flies away from the fleet at full speed, so every second of game
// time the battle starts again: each run measures the same opening second.
void BM_WholeFrame(benchmark::State& state) {
  const bool lowest = state.range(0) != 0;
  if (!StartBattle(state, lowest)) return;
  int64_t visible = 0;
  int frame = 0;
  for (auto _ : state) {
    if (++frame == kFramesPerBattle) {
      state.PauseTiming();
      ResetWorld();
      StartBattle(state, lowest);
      frame = 0;
      state.ResumeTiming();
    }
    PumpBenchMessages();
    StepSimulation(kFrameTime);
    UpdateCockpitView();
    RenderFrame(Objects.Camera);
    WaitForDevice();
    visible += Frame.FrameStats.visibleObjects;
  }
  Report(state, visible);
}
BENCHMARK(BM_WholeFrame)->ArgName("lowestDetail")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The picture alone, of a scene that stands still between frames.
void BM_RenderFrame(benchmark::State& state) {
  if (!StartBattle(state, state.range(0) != 0)) return;
  const int64_t visible = Frame.FrameStats.visibleObjects;
  for (auto _ : state) {
    PumpBenchMessages();
    RenderFrame(Objects.Camera);
    WaitForDevice();
  }
  Report(state, visible * static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_RenderFrame)->ArgName("lowestDetail")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A large fleet stopped around the player (M held for a frame) at the lowest detail,
// two seconds later: the picture alone, where the cost of each draw shows.
void BM_StoppedFleetRenderFrame(benchmark::State& state) {
  if (!OpenScene()) {
    state.SkipWithError("no GL device or the fleet model did not load");
    return;
  }
  BuildBattle(static_cast<int32_t>(state.range(0)), kSeed, Objects.FleetModel);
  LowestDetail(Objects.FleetModel->mesh);
  for (Ship* ship = World.ShipList.head; ship; ship = ship->next) ship->speed = 0.0f;
  // Two seconds on, the pilots still turning and firing: the bolts have piled up.
  for (int frame = 0; frame < 2 * kFramesPerBattle; ++frame) StepSimulation(kFrameTime);
  UpdateCockpitView();
  const int64_t visible = Frame.FrameStats.visibleObjects;
  for (auto _ : state) {
    PumpBenchMessages();
    RenderFrame(Objects.Camera);
    WaitForDevice();
  }
  state.counters["bolts"] = static_cast<double>(CountBolts());
  Report(state, visible * static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_StoppedFleetRenderFrame)->ArgName("ships")->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
