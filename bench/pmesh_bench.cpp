// Progressive meshes and ray tests on real models: generating the whole progressive mesh
// beside meshoptimizer's single simplification of the same mesh to its smallest level
// (apart, and in turn for their ratio),
// the detail changes of one arrow-key press, the ray test that bolts make, and where
// the collapse order gains from threads.
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/support/in_turn.h"
#include "d3dx/mesh/collapse_order.h"
#include "d3dx/mesh/ray_mesh.h"
#include "d3dx/slices.h"
#include "platform/d3dx_mesh.h"
#include "render/model_mesh.h"

namespace {

// A corpus model in the layout the model loader makes (position, normal, one UV set),
// loaded once per program. Null when the corpus is absent.
ID3DXMesh* Model(const char* relative) {
  struct Loaded {
    std::string name;
    ID3DXMesh* mesh;
  };
  static std::vector<Loaded> loaded;
  for (const Loaded& l : loaded)
    if (l.name == relative) return l.mesh;
  const std::string path = (std::filesystem::path(DROVIK_XCORPUS_DIR) / "files" / relative).string();
  ID3DXMesh* mesh = nullptr;
  if (std::filesystem::exists(path) &&
      SUCCEEDED(D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, nullptr, nullptr, nullptr, nullptr, &mesh))) {
    ID3DXMesh* model = ToModelLayout(mesh, nullptr);
    mesh->Release();
    mesh = model;
  }
  loaded.push_back({relative, mesh});
  return mesh;
}

constexpr const char* kSkull = "dxsdk-legacy/Media/misc/skullocc.x";  // 60 339 faces
constexpr const char* kKnot = "dxsdk-legacy/Media/misc/knot.x";       // 46 464 faces

void GeneratePMesh(benchmark::State& state, const char* relative) {
  ID3DXMesh* mesh = Model(relative);
  if (mesh == nullptr) return state.SkipWithError("the .x corpus is absent");
  for (auto _ : state) {
    ID3DXPMesh* pmesh = nullptr;
    D3DXGeneratePMesh(mesh, nullptr, nullptr, nullptr, 1, D3DXMESHSIMP_VERTEX, &pmesh);
    benchmark::DoNotOptimize(pmesh);
    pmesh->Release();
  }
  state.counters["faces"] = mesh->GetNumFaces();
}
BENCHMARK_CAPTURE(GeneratePMesh, skullocc, kSkull)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GeneratePMesh, knot, kKnot)->Unit(benchmark::kMillisecond);

// The yardstick: meshoptimizer simplifying the same mesh once, as far as it goes.
void MeshoptSimplify(benchmark::State& state, const char* relative) {
  ID3DXMesh* mesh = Model(relative);
  if (mesh == nullptr) return state.SkipWithError("the .x corpus is absent");
  std::vector<unsigned int> out(mesh->indices.size());
  size_t left = 0;
  for (auto _ : state) {
    left = meshopt_simplify(out.data(), mesh->indices.data(), mesh->indices.size(),
                            reinterpret_cast<const float*>(mesh->vertexData.data()), mesh->GetNumVertices(), 32, 0,
                            FLT_MAX);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["faces_left"] = static_cast<double>(left / 3);
}
BENCHMARK_CAPTURE(MeshoptSimplify, skullocc, kSkull)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshoptSimplify, knot, kKnot)->Unit(benchmark::kMillisecond);

// The two above in turn, each pair on the same machine at the same moment: on a shared
// machine whose speed swings from minute to minute, their ratio from runs minutes apart
// says little. Reports the median of the pairs' ratios; the time is ours alone.
void PMeshAgainstMeshopt(benchmark::State& state, const char* relative) {
  ID3DXMesh* mesh = Model(relative);
  if (mesh == nullptr) return state.SkipWithError("the .x corpus is absent");
  std::vector<unsigned int> out(mesh->indices.size());
  std::vector<double> ratios;
  auto ours = [&] {
    ID3DXPMesh* pmesh = nullptr;
    D3DXGeneratePMesh(mesh, nullptr, nullptr, nullptr, 1, D3DXMESHSIMP_VERTEX, &pmesh);
    benchmark::DoNotOptimize(pmesh);
    pmesh->Release();
  };
  auto theirs = [&] {
    meshopt_simplify(out.data(), mesh->indices.data(), mesh->indices.size(),
                     reinterpret_cast<const float*>(mesh->vertexData.data()), mesh->GetNumVertices(), 32, 0, FLT_MAX);
    benchmark::DoNotOptimize(out.data());
  };
  for (auto _ : state) {
    // Whichever runs second finds the caches as the first left them: take turns.
    const bool oursFirst = ratios.size() % 2 == 0;
    const double first = in_turn::Seconds([&] { oursFirst ? ours() : theirs(); });
    const double second = in_turn::Seconds([&] { oursFirst ? theirs() : ours(); });
    const double mine = oursFirst ? first : second, meshopt = oursFirst ? second : first;
    state.SetIterationTime(mine);
    ratios.push_back(mine / meshopt);
  }
  state.counters["ours_over_meshopt"] = in_turn::Median(ratios);
}
BENCHMARK_CAPTURE(PMeshAgainstMeshopt, skullocc, kSkull)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PMeshAgainstMeshopt, knot, kKnot)->UseManualTime()->Unit(benchmark::kMillisecond);

// The collapse order of a wavy grid of about `positions` points, with its passes shared
// between threads and on one thread, in turn: where the first beats the second is where
// the order's sliced passes should start (below that size, kThreadedPositions keeps both
// on one thread: lower it to measure). Reports the median of threaded over one.
void CollapseOrderThreadedOverOne(benchmark::State& state) {
  const uint32_t side = static_cast<uint32_t>(std::sqrt(static_cast<double>(state.range(0))));
  std::vector<Vec3> points;
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x)
      points.push_back({static_cast<float>(x), static_cast<float>(y), std::sin(0.3f * x) * std::cos(0.2f * y)});
  std::vector<uint32_t> indices;
  for (uint32_t y = 0; y + 1 < side; ++y)
    for (uint32_t x = 0; x + 1 < side; ++x) {
      const uint32_t a = y * side + x, b = a + 1, c = a + side, d = c + 1;
      indices.insert(indices.end(), {a, b, d, a, d, c});
    }
  const std::vector<DWORD> attributes(indices.size() / 3, 0);
  CollapseInput input;
  input.vertices = reinterpret_cast<const BYTE*>(points.data());
  input.layout = LayoutOf(D3DFVF_XYZ);
  input.vertexCount = static_cast<uint32_t>(points.size());
  input.indices = indices.data();
  input.attributes = attributes.data();
  input.faceCount = static_cast<uint32_t>(attributes.size());
  CollapseOrder order;
  auto run = [&](uint32_t threads) {
    SetSliceThreads(threads);
    return in_turn::Seconds([&] { ComputeCollapseOrder(input, &order); });
  };
  std::vector<double> ratios;
  for (auto _ : state) {
    const bool threadedFirst = ratios.size() % 2 == 0;
    const double first = run(threadedFirst ? 0 : 1), second = run(threadedFirst ? 1 : 0);
    const double threaded = threadedFirst ? first : second, one = threadedFirst ? second : first;
    state.SetIterationTime(threaded);
    ratios.push_back(threaded / one);
  }
  SetSliceThreads(0);
  state.counters["positions"] = static_cast<double>(points.size());
  state.counters["threaded_over_one"] = in_turn::Median(ratios);
}
BENCHMARK(CollapseOrderThreadedOverOne)
    ->Arg(4096)
    ->Arg(8192)
    ->Arg(12288)
    ->Arg(16384)
    ->Arg(23000)
    ->Arg(32768)
    ->Arg(65536)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

ID3DXPMesh* KnotPMesh() {
  static ID3DXPMesh* pmesh = [] {
    ID3DXPMesh* p = nullptr;
    if (ID3DXMesh* mesh = Model(kKnot)) D3DXGeneratePMesh(mesh, nullptr, nullptr, nullptr, 1, D3DXMESHSIMP_VERTEX, &p);
    return p;
  }();
  return pmesh;
}

// One Up press with the default fleet: 200 requests of 100 more vertices in a row.
void SetNumVertices200(benchmark::State& state) {
  ID3DXPMesh* pmesh = KnotPMesh();
  if (pmesh == nullptr) return state.SkipWithError("the .x corpus is absent");
  for (auto _ : state) {
    pmesh->SetNumVertices(0);
    for (int ship = 0; ship < 200; ++ship) pmesh->SetNumVertices(pmesh->GetNumVertices() + 100);
    benchmark::DoNotOptimize(pmesh->GetNumFaces());
  }
}
BENCHMARK(SetNumVertices200);

// What the first frame after a detail change pays: the index buffer of the new detail.
void DetailChangeThenGeometry(benchmark::State& state) {
  ID3DXPMesh* pmesh = KnotPMesh();
  if (pmesh == nullptr) return state.SkipWithError("the .x corpus is absent");
  const DWORD a = pmesh->GetMaxVertices(), b = pmesh->GetMaxVertices() / 2;
  bool flip = false;
  for (auto _ : state) {
    pmesh->SetNumVertices((flip = !flip) ? a : b);
    benchmark::DoNotOptimize(pmesh->Geometry().faceCount);
  }
}
BENCHMARK(DetailChangeThenGeometry)->Unit(benchmark::kMicrosecond);

// The first bolt test after a key press: a new detail needs a new ray-test tree.
void DetailChangeThenIntersect(benchmark::State& state) {
  ID3DXPMesh* pmesh = KnotPMesh();
  if (pmesh == nullptr) return state.SkipWithError("the .x corpus is absent");
  const DWORD vertices = static_cast<DWORD>(state.range(0));
  const D3DXVECTOR3 origin(0, 0, -10), dir(0, 0, 20);
  bool flip = false;
  for (auto _ : state) {
    pmesh->SetNumVertices((flip = !flip) ? vertices : vertices + 100);
    BOOL hit = FALSE;
    float dist = 0;
    D3DXIntersect(pmesh, &origin, &dir, &hit, nullptr, nullptr, nullptr, &dist);
    benchmark::DoNotOptimize(dist);
  }
  state.counters["faces"] = pmesh->GetNumFaces();
  pmesh->SetNumVertices(0xFFFFFFFFu);
}
BENCHMARK(DetailChangeThenIntersect)->Arg(2000)->Arg(23000)->Unit(benchmark::kMillisecond);

// Bolt-like rays: short segments that start near the mesh and end inside its sphere.
void IntersectRays(benchmark::State& state, DWORD vertices, bool plainLoop) {
  ID3DXPMesh* pmesh = KnotPMesh();
  if (pmesh == nullptr) return state.SkipWithError("the .x corpus is absent");
  pmesh->SetNumVertices(vertices);
  const MeshGeometry& g = pmesh->Geometry();
  D3DXVECTOR3 centre;
  float radius = 0;
  D3DXComputeBoundingSphere(g.vertices, g.vertexCount, g.fvf, &centre, &radius);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::vector<std::pair<Vec3, Vec3>> rays(1024);
  for (auto& [origin, dir] : rays) {
    const Vec3 end = centre + Vec3(unit(random), unit(random), unit(random)) * radius * 0.7f;
    origin = end + Vec3(unit(random), unit(random), unit(random)) * radius;
    dir = end - origin;
  }
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const auto& [origin, dir] = rays[i++ & 1023];
    if (plainLoop) {
      const RayHit h = IntersectReference(pmesh->Geometry(), origin, dir);
      hits += h.hit && h.t <= 1.0f;
    } else {
      BOOL hit = FALSE;
      float dist = 0;
      D3DXIntersect(pmesh, &origin, &dir, &hit, nullptr, nullptr, nullptr, &dist);
      hits += hit && dist <= 1.0f;
    }
  }
  state.counters["faces"] = pmesh->GetNumFaces();
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  pmesh->SetNumVertices(0xFFFFFFFFu);
}
BENCHMARK_CAPTURE(IntersectRays, knot_full, 0xFFFFFFFFu, false);
BENCHMARK_CAPTURE(IntersectRays, knot_2000_vertices, 2000u, false);
BENCHMARK_CAPTURE(IntersectRays, knot_2000_vertices_plain_loop, 2000u, true);

}  // namespace
