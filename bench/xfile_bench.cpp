// Loading real models: a large text mesh and two MSZip-compressed ones.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/d3dx_mesh.h"
#include "platform/xfile/load.h"

namespace {

std::string CorpusPath(const char* relative) {
  return (std::filesystem::path(DROVIK_XCORPUS_DIR) / "files" / relative).string();
}

// The whole load as the game makes it: file, parse, merge, adjacency and materials.
void LoadModelFile(benchmark::State& state, const char* relative) {
  const std::string path = CorpusPath(relative);
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("the .x corpus is absent");
    return;
  }
  DWORD faces = 0;
  for (auto _ : state) {
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD materialCount = 0;
    ID3DXMesh* mesh = nullptr;
    if (FAILED(D3DXLoadMeshFromX(path.c_str(), D3DXMESH_MANAGED, nullptr, &adjacency, &materials, &materialCount,
                                 &mesh))) {
      state.SkipWithError("the model does not load");
      return;
    }
    faces = mesh->GetNumFaces();
    mesh->Release();
    materials->Release();
    adjacency->Release();
  }
  state.counters["faces"] = faces;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}

// The reader alone, from memory: header, unpacking, parse and merge, no adjacency.
void ParseModelBytes(benchmark::State& state, const char* relative) {
  std::ifstream in(CorpusPath(relative), std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    state.SkipWithError("the .x corpus is absent");
    return;
  }
  for (auto _ : state) {
    ID3DXMesh* mesh = nullptr;
    if (FAILED(D3DXLoadMeshFromXInMemory(bytes.data(), static_cast<DWORD>(bytes.size()), D3DXMESH_MANAGED, nullptr,
                                         nullptr, nullptr, nullptr, &mesh))) {
      state.SkipWithError("the model does not load");
      return;
    }
    mesh->Release();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

BENCHMARK_CAPTURE(LoadModelFile, knot_text, "dxsdk-legacy/Media/misc/knot.x")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadModelFile, skullocc_compressed, "dxsdk-legacy/Media/misc/skullocc.x")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadModelFile, car2_compressed, "dxsdk-legacy/Direct3D/EffectParam/car2.x")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseModelBytes, knot_text, "dxsdk-legacy/Media/misc/knot.x")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseModelBytes, skullocc_compressed, "dxsdk-legacy/Media/misc/skullocc.x")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseModelBytes, car2_compressed, "dxsdk-legacy/Direct3D/EffectParam/car2.x")
    ->Unit(benchmark::kMillisecond);

}  // namespace
