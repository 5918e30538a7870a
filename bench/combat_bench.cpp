// The fleet in combat, headless, from a fixed seed: what one simulation frame costs
// as the fleet grows, and on how many threads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "bench/support/in_turn.h"
#include "d3dx/slices.h"
#include "render/model.h"
#include "sim/battle.h"
#include "sim/bolt_flight.h"
#include "sim/pilot_ai.h"
#include "sim/simulation_step.h"
#include "world/bolt.h"
#include "world/game_state.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr uint32_t kSeed = 20240;

// The project's own fighter, or a corpus model of fighter size until it exists.
SceneObject* FleetModelForBench() {
  static SceneObject model;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const std::filesystem::path own = std::filesystem::path(DROVIK_SOURCE_DIR) / "assets/falc.x";
    const std::filesystem::path corpus =
        std::filesystem::path(DROVIK_XCORPUS_DIR) / "files/dxsdk-legacy/Media/Tiny/tiny.x";
    LoadModel(&model, (std::filesystem::exists(own) ? own : corpus).string().c_str());
  }
  return model.mesh ? &model : nullptr;
}

void FreeAllBolts() {
  for (Bolt* bolt = World.BoltList.head; bolt;) {
    Bolt* following = bolt->next;
    RemoveBolt(bolt);
    delete bolt;
    bolt = following;
  }
}

// One frame of the pilots and the ship pass. The volleys they fire are cleared outside
// the timing, so every frame starts from the same kind of world.
void BM_PilotsAndShipPass(benchmark::State& state) {
  SceneObject* model = FleetModelForBench();
  if (!model) {
    state.SkipWithError("no fleet model");
    return;
  }
  BuildBattle(static_cast<int32_t>(state.range(0)), kSeed, model);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    UpdatePilots(kDt);
    ShipPass(kDt);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    FreeAllBolts();
  }
  state.counters["ships"] = static_cast<double>(state.range(0) + 1);
  ResetWorld();
}
BENCHMARK(BM_PilotsAndShipPass)
    ->Arg(200)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// One whole combat frame (bolt pass, pilots, ship pass) once the bolts of the first
// second are in flight.
void BM_CombatFrame(benchmark::State& state) {
  SceneObject* model = FleetModelForBench();
  if (!model) {
    state.SkipWithError("no fleet model");
    return;
  }
  BuildBattle(static_cast<int32_t>(state.range(0)), kSeed, model);
  BattleSummary warmUp;
  RunBattleFrames(60, kDt, &warmUp);
  double sphereTests = 0, objectTests = 0, hits = 0, bolts = 0, frames = 0;
  for (auto _ : state) {
    StepSimulation(kDt);
    sphereTests += Frame.FrameStats.LineSphereTests;
    objectTests += Frame.FrameStats.LineObjectTests;
    hits += Frame.FrameStats.LineObjectHits;
    bolts += Frame.FrameStats.boltsUpdated;
    frames += 1;
  }
  state.counters["LineSphereTests"] = sphereTests / frames;
  state.counters["LineObjectTests"] = objectTests / frames;
  state.counters["LineObjectHits"] = hits / frames;
  state.counters["bolts"] = bolts / frames;
  ResetWorld();
}
BENCHMARK(BM_CombatFrame)->Arg(200)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The first 120 frames of the battle of seed 3, as `drovik-battle --frames 120 --seed 3`
// runs them, on the given threads (the calling one included): frameMs is their mean.
// At the start the bolts are few; by the end a large fleet has twice as many in flight
// as it has ships.
void BM_BattleOpening(benchmark::State& state) {
  SceneObject* model = FleetModelForBench();
  if (!model) {
    state.SkipWithError("no fleet model");
    return;
  }
  constexpr int kFrames = 120;
  SetSliceThreads(static_cast<uint32_t>(state.range(1)));
  double frameMs = 0;
  for (auto _ : state) {
    BuildBattle(static_cast<int32_t>(state.range(0)), 3, model);
    const double seconds = in_turn::Seconds([] {
      for (int i = 0; i < kFrames; ++i) StepSimulation(kDt);
    });
    state.SetIterationTime(seconds);
    frameMs += 1000.0 * seconds / kFrames;
    ResetWorld();
  }
  SetSliceThreads(0);
  state.counters["frameMs"] = benchmark::Counter(frameMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BattleOpening)
    ->ArgsProduct({{2000, 20000, 100000}, {1, 2, 4, 8}})
    ->ArgNames({"ships", "threads"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Start-up of the fleet on an empty world: the player's ship, SpawnFleet and AssignTargets.
void BM_FleetStartUp(benchmark::State& state) {
  SceneObject* model = FleetModelForBench();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    BuildBattle(static_cast<int32_t>(state.range(0)), kSeed, model);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    ResetWorld();
  }
  state.counters["ships"] = static_cast<double>(state.range(0) + 1);
}
BENCHMARK(BM_FleetStartUp)
    ->Arg(200)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Shut-down: every ship destroyed, each having a target and a brain target.
void BM_FleetShutDown(benchmark::State& state) {
  SceneObject* model = FleetModelForBench();
  for (auto _ : state) {
    BuildBattle(static_cast<int32_t>(state.range(0)), kSeed, model);
    const auto start = std::chrono::steady_clock::now();
    ResetWorld();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["ships"] = static_cast<double>(state.range(0) + 1);
}
BENCHMARK(BM_FleetShutDown)
    ->Arg(200)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The exact test of one bolt against one ship: the pre-test passes, the segment crosses
// the model through its centre.
void BM_TestBoltHit(benchmark::State& state) {
  SceneObject* model = FleetModelForBench();
  if (!model) {
    state.SkipWithError("no fleet model");
    return;
  }
  BuildBattle(1, kSeed, model);
  const Ship* ship = World.ShipList.tail;
  const Vec3 start = ship->position - Vec3(0, 0, 2.0f * ship->radius);
  const Vec3 end = ship->position + Vec3(0, 0, 0.5f * ship->radius);
  int64_t hits = 0;
  for (auto _ : state) hits += TestBoltHit(start, end, ship);
  state.counters["hitRate"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
  state.counters["faces"] = static_cast<double>(ship->mesh->GetNumFaces());
  ResetWorld();
}
BENCHMARK(BM_TestBoltHit)->Unit(benchmark::kMicrosecond);

}  // namespace
