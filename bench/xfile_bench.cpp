// Loading real models (a large text mesh and two MSZip-compressed ones) beside
// Assimp reading the same files in the same run, with the most heap each holds, and
// the three loads in turn for their ratios.
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/support/heap_peak.h"
#include "bench/support/in_turn.h"
#include "d3dx/xfile/load.h"
#include "platform/d3dx_mesh.h"

namespace {

// The macro is set by the build. The argument has to stay relative: joining an absolute path with
// / would discard the corpus folder in front of it.
std::string CorpusPath(const char* relative) {
  return (std::filesystem::path(DROVIK_XCORPUS_DIR) / "files" / relative).string();
}

void SetPeakHeap(benchmark::State& state, long long bytes) {
  // Dividing as double keeps the fraction, in units of 1,048,576 bytes: 1,572,864 bytes show as
  // 1.5.
  state.counters["peak_heap_MB"] = static_cast<double>(bytes) / (1 << 20);
}

// The whole load as the game makes it: file, parse, merge, adjacency and materials.
bool LoadAsTheGame(const std::string& path, DWORD* faces) {
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD materialCount = 0;
  ID3DXMesh* mesh = nullptr;
  // The device is null because nothing is drawn. The releases below rely on success having filled
  // all three outputs.
  if (FAILED(D3DXLoadMeshFromX(path.c_str(), D3DXMESH_MANAGED, nullptr, &adjacency, &materials, &materialCount, &mesh)))
    return false;
  *faces = mesh->GetNumFaces();
  // The face count is read first, since dropping the last reference deletes the mesh.
  mesh->Release();
  materials->Release();
  adjacency->Release();
  return true;
}

void LoadModelFile(benchmark::State& state, const char* relative) {
  const std::string path = CorpusPath(relative);
  DWORD faces = 0;
  if (!std::filesystem::exists(path)) return state.SkipWithError("the .x corpus is absent");
  // One load outside the timed loop measures the heap, so the counting in operator new stays out
  // of the times. Its result is ignored because the first timed load reports a failure.
  const long long peak = PeakHeapBytes([&] { LoadAsTheGame(path, &faces); });
  // Google Benchmark wants the loop left at once after SkipWithError, hence the return.
  for (auto _ : state)
    if (!LoadAsTheGame(path, &faces)) return state.SkipWithError("the model does not load");
  state.counters["faces"] = faces;
  SetPeakHeap(state, peak);
  // The size on disk is counted, so the rate for a compressed model is in packed bytes, not in
  // what they unpack to.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}

// The reader alone, from memory: header, unpacking, parse and merge, no adjacency.
bool ParseBytes(const std::vector<char>& bytes) {
  ID3DXMesh* mesh = nullptr;
  if (FAILED(D3DXLoadMeshFromXInMemory(bytes.data(), static_cast<DWORD>(bytes.size()), D3DXMESH_MANAGED, nullptr,
                                       nullptr, nullptr, nullptr, &mesh)))
    return false;
  mesh->Release();
  return true;
}

void ParseModelBytes(benchmark::State& state, const char* relative) {
  std::ifstream in(CorpusPath(relative), std::ios::binary);
  // A file that cannot be opened makes both iterators equal, so it ends up as an empty vector and
  // is skipped below, as an empty file is. The extra parentheses keep this from being read as a
  // function declaration.
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return state.SkipWithError("the .x corpus is absent");
  for (auto _ : state)
    if (!ParseBytes(bytes)) return state.SkipWithError("the model does not load");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

// The yardstick: Assimp's importer reading the file, no post-processing.
void AssimpReadFile(benchmark::State& state, const char* relative) {
  const std::string path = CorpusPath(relative);
  if (!std::filesystem::exists(path)) return state.SkipWithError("the .x corpus is absent");
  // Built once before the watch and the timing, so neither the peak nor the times include
  // constructing the importer.
  Assimp::Importer importer;
  unsigned meshes = 0;
  auto read = [&] {
    const aiScene* scene = importer.ReadFile(path, 0);
    meshes = scene ? scene->mNumMeshes : 0;
    // The importer owns the scene, so the mesh count is taken before this call and afterwards the
    // pointer is only compared with null. Freeing here puts the cost of release into each timed
    // read, as the mesh loads do with theirs.
    importer.FreeScene();
    return scene != nullptr;
  };
  const long long peak = PeakHeapBytes(read);
  for (auto _ : state)
    if (!read()) return state.SkipWithError("Assimp does not read the model");
  state.counters["meshes"] = meshes;
  SetPeakHeap(state, peak);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}

// The three above in turn, each round on the same machine at the same moment: on a shared
// machine whose speed swings from minute to minute, ratios of runs minutes apart say
// little. Reports the medians of the rounds' ratios (Assimp's time over ours) and of the
// two whole times, which show which side moved a ratio; the time is our whole load's.
void AgainstAssimp(benchmark::State& state, const char* relative) {
  const std::string path = CorpusPath(relative);
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return state.SkipWithError("the .x corpus is absent");
  Assimp::Importer importer;
  DWORD faces = 0;
  bool loaded = true;
  // Each finds the caches and the heap as the one before it left them: they take turns
  // at going first.
  auto load = [&](int which) {
    if (which == 0) {
      loaded &= importer.ReadFile(path, 0) != nullptr;
      importer.FreeScene();
    } else if (which == 1) {
      loaded &= LoadAsTheGame(path, &faces);
    } else {
      loaded &= ParseBytes(bytes);
    }
  };
  std::vector<double> whole, reader, assimp, ours;
  for (auto _ : state) {
    double time[3];  // Assimp's, ours as the game loads, our reader's
    const int first = static_cast<int>(whole.size() % 3);
    for (int k = 0; k < 3; ++k) time[(first + k) % 3] = in_turn::Seconds([&] { load((first + k) % 3); });
    state.SetIterationTime(time[1]);
    whole.push_back(time[0] / time[1]);
    assimp.push_back(time[0] * 1e3);
    ours.push_back(time[1] * 1e3);
    reader.push_back(time[0] / time[2]);
  }
  if (!loaded) return state.SkipWithError("a load failed");
  state.counters["whole_speedup"] = in_turn::Median(whole);
  state.counters["reader_speedup"] = in_turn::Median(reader);
  state.counters["assimp_ms"] = in_turn::Median(assimp);
  state.counters["ours_ms"] = in_turn::Median(ours);
}

constexpr const char* kKnot = "dxsdk-legacy/Media/misc/knot.x";
constexpr const char* kSkull = "dxsdk-legacy/Media/misc/skullocc.x";
constexpr const char* kCar = "dxsdk-legacy/Direct3D/EffectParam/car2.x";

BENCHMARK_CAPTURE(AssimpReadFile, knot_text, kKnot)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadModelFile, knot_text, kKnot)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseModelBytes, knot_text, kKnot)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AssimpReadFile, car2_compressed, kCar)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadModelFile, car2_compressed, kCar)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseModelBytes, car2_compressed, kCar)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AssimpReadFile, skullocc_compressed, kSkull)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadModelFile, skullocc_compressed, kSkull)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseModelBytes, skullocc_compressed, kSkull)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AgainstAssimp, knot_text, kKnot)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AgainstAssimp, car2_compressed, kCar)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AgainstAssimp, skullocc_compressed, kSkull)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
