// What the game controller costs a frame: SDL's update of its devices, the
// snapshot and the mapping, with no device and with a virtual pad whose stick is
// pushed (attached from a script, as the end-to-end tests attach it). On the
// 640 x 480 window, which must have the keyboard for a device to be read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/bench_window.h"
#include "platform/game_controller.h"
#include "sim/controller_mapping.h"
#include "world/game_state.h"

namespace {

void BM_ControllerFrame(benchmark::State& state) {
  if (!OpenBenchWindow()) {
    state.SkipWithError("no window");
    return;
  }
  const bool withPad = state.range(0) != 0;
  const std::string script = (std::filesystem::temp_directory_path() / "drovik-bench-pad.script").string();
  if (withPad) {
    std::FILE* file = std::fopen(script.c_str(), "w");
    if (file == nullptr) {
      state.SkipWithError("cannot write the pad's script");
      return;
    }
    std::fputs("pad\n0 axis 1 -24000\n0 button 0 1\n", file);
    std::fclose(file);
    setenv("DROVIK_TEST_CONTROLLER", script.c_str(), 1);
  } else {
    unsetenv("DROVIK_TEST_CONTROLLER");
  }
  GameControllers* controllers = OpenGameControllers(nullptr, BenchWindow());
  if (controllers == nullptr) {
    state.SkipWithError("no controller support");
    return;
  }
  PumpBenchMessages();
  ControllerInput input;
  controllers->Read(&input.state);
  if (withPad && input.state.kind != ControllerKind::kPad) state.SkipWithError("the virtual pad is not read");
  for (auto _ : state) {
    controllers->Read(&input.state);
    benchmark::DoNotOptimize(MapController(&input));
  }
  delete controllers;
  if (withPad) std::filesystem::remove(script);
}
BENCHMARK(BM_ControllerFrame)->ArgName("virtualPad")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
