// Frames per second of the OpenGL device in a 640 x 480 window: an empty frame,
// and 200 copies of a corpus model drawn lit and textured the way the scene
// draws its ships. Without a display it draws on SDL's offscreen driver.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/support/bench_window.h"
#include "platform/d3dx_math.h"
#include "platform/device_readback.h"
#include "platform/win32.h"
#include "render/graphics.h"
#include "render/model.h"

namespace {

constexpr const char* kModel = "dxsdk-legacy/Media/Tiger/tiger.x";  // 602 faces, one texture

// Reading one pixel back waits until the GL has finished the frame.
void FinishFrame() {
  Render.Device->EndScene();
  BYTE pixel[4];
  ReadBackBuffer(Render.Device, 0, 0, 1, 1, pixel);
  Render.Device->Present(nullptr, nullptr, nullptr, nullptr);
}

void BeginFrame() {
  PumpBenchMessages();
  Render.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  Render.Device->BeginScene();
}

void BM_EmptyFrame(benchmark::State& state) {
  if (!OpenBenchWindow()) {
    state.SkipWithError("no GL device");
    return;
  }
  for (auto _ : state) {
    BeginFrame();
    FinishFrame();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CorpusModelFrame(benchmark::State& state) {
  const std::filesystem::path file = std::filesystem::path(DROVIK_XCORPUS_DIR) / "files" / kModel;
  if (!std::filesystem::exists(file) || !OpenBenchWindow()) {
    state.SkipWithError("no corpus model or no GL device");
    return;
  }
  // Textures are named relative to the model's folder.
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(file.parent_path());
  SceneObject model;
  LoadModel(&model, file.filename().c_str());
  std::filesystem::current_path(saved);
  if (model.mesh == nullptr) {
    state.SkipWithError("the model did not load");
    return;
  }

  // A grid of copies in front of the eye, all inside the view.
  const int copies = static_cast<int>(state.range(0));
  std::vector<Mat4> worlds(copies);
  const float spacing = model.radius * 2.2f;
  for (int i = 0; i < copies; ++i) {
    const float column = static_cast<float>(i % 20) - 9.5f, row = static_cast<float>(i / 20) - 4.5f;
    D3DXMatrixTranslation(&worlds[i], column * spacing, row * spacing, spacing * 30.0f);
  }
  const Mat4 view = IdentityMatrix();
  Render.Device->SetTransform(D3DTS_VIEW, &view);
  for (auto _ : state) {
    BeginFrame();
    Render.Device->SetRenderState(D3DRS_LIGHTING, TRUE);
    for (const Mat4& world : worlds) {
      Render.Device->SetTransform(D3DTS_WORLD, &world);
      for (DWORD m = 0; m < model.materialCount; ++m) {
        Render.Device->SetMaterial(&model.materials[m]);
        Render.Device->SetTexture(0, model.textures[m]);
        model.mesh->DrawSubset(m);
      }
    }
    FinishFrame();
  }
  Render.Device->SetTexture(0, nullptr);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["faces"] = static_cast<double>(model.mesh->GetNumFaces()) * copies;
  ReleaseModel(&model);
}
BENCHMARK(BM_CorpusModelFrame)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
