#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>

#include "d3dx/mesh/collapse_order.h"
#include "d3dx/mesh/fvf_layout.h"
#include "d3dx/mesh/revision.h"
#include "d3dx/mesh/vertex_buffer.h"
#include "d3dx/slices.h"
#include "platform/contract.h"
#include "platform/d3dx_mesh.h"

namespace {
constexpr DWORD kSimplifyByFaces = 2;  // minValue counts faces instead of vertices
}  // namespace

// Vertices are stored in removal order reversed: detail n keeps [0, n). Faces are grouped
// by attribute and, inside a group, by the detail they need, so the faces of detail n are
// a prefix of every group. Everything Geometry() writes is allocated here, at generation.
struct ID3DXPMesh::Impl {
  DWORD options = 0;
  DWORD fvf = 0;
  DWORD stride = 0;
  std::vector<BYTE> vertexData;            // maxVertices vertices
  std::vector<uint32_t> collapseTo;        // per vertex v >= 1: a vertex below v
  std::vector<uint32_t> faceCorners;       // three per face, at full detail
  std::vector<uint32_t> faceNeed;          // per face: the least vertex count that draws it
  std::vector<D3DXATTRIBUTERANGE> groups;  // FaceStart/FaceCount over all faces of an attribute
  std::vector<DWORD> facesAt;              // per vertex count 0..maxVertices
  DWORD minVertices = 1;
  DWORD maxVertices = 0;
  DWORD current = 0;

  // Drawn data of the detail last built.
  std::vector<uint32_t> mapped;  // scratch: where each vertex >= n lands
  std::vector<uint32_t> indices;
  std::vector<D3DXATTRIBUTERANGE> ranges;
  MeshGeometry geometry;
  std::atomic<DWORD> built{0xFFFFFFFFu};  // detail of the data above; none yet
  std::mutex building;                    // threads testing rays at once may all want a new detail

  void Build();
};

void ID3DXPMesh::Impl::Build() {
  const uint32_t n = current;
  for (uint32_t v = n; v < maxVertices; ++v) {
    const uint32_t to = collapseTo[v];
    mapped[v] = to < n ? to : mapped[to];
  }
  DWORD written = 0, rangeCount = 0;
  for (const D3DXATTRIBUTERANGE& g : groups) {
    const auto first = faceNeed.begin() + g.FaceStart;
    const DWORD live = static_cast<DWORD>(std::upper_bound(first, first + g.FaceCount, n) - first);
    if (live == 0) continue;
    uint32_t lo = 0xFFFFFFFFu, hi = 0;
    const uint32_t* in = faceCorners.data() + size_t{g.FaceStart} * 3;
    uint32_t* out = indices.data() + size_t{written} * 3;
    for (DWORD i = 0; i < live * 3; ++i) {
      const uint32_t c = in[i];
      const uint32_t v = c < n ? c : mapped[c];
      DROVIK_ASSERT(v < n, "a corner maps down below the detail");
      out[i] = v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    ranges[rangeCount++] = {g.AttribId, written, live, lo, hi - lo + 1};
    written += live;
  }
  geometry.fvf = fvf;
  geometry.stride = stride;
  geometry.vertices = vertexData.data();
  geometry.vertexCount = n;
  geometry.indices = indices.data();
  geometry.faceCount = written;
  geometry.ranges = ranges.data();
  geometry.rangeCount = rangeCount;
  geometry.revision = NextMeshRevision();
  built.store(n, std::memory_order_release);
}

ID3DXPMesh::ID3DXPMesh(Impl* impl) : impl(impl) {}

ID3DXPMesh::~ID3DXPMesh() { delete impl; }

DWORD ID3DXPMesh::GetNumFaces() { return impl->facesAt[impl->current]; }

DWORD ID3DXPMesh::GetNumVertices() { return impl->current; }

DWORD ID3DXPMesh::GetFVF() { return impl->fvf; }

DWORD ID3DXPMesh::GetOptions() { return impl->options; }

HRESULT ID3DXPMesh::GetVertexBuffer(IDirect3DVertexBuffer8** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = NewMeshVertexBuffer(this);
  return S_OK;
}

// A plain mesh of the current detail.
HRESULT ID3DXPMesh::CloneMeshFVF(DWORD cloneOptions, DWORD cloneFvf, IDirect3DDevice8* cloneDevice, ID3DXMesh** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!IsMeshFvf(cloneFvf)) return D3DERR_INVALIDCALL;
  const MeshGeometry& g = Geometry();
  const FvfLayout from = LayoutOf(impl->fvf), to = LayoutOf(cloneFvf);
  auto* clone = new ID3DXMesh(cloneOptions, cloneFvf, cloneDevice);
  clone->vertexData.resize(size_t{g.vertexCount} * to.stride);
  for (DWORD i = 0; i < g.vertexCount; ++i)
    ConvertVertex(g.vertices + size_t{i} * from.stride, from, clone->vertexData.data() + size_t{i} * to.stride, to);
  clone->indices.assign(g.indices, g.indices + size_t{g.faceCount} * 3);
  clone->attributes.resize(g.faceCount);
  for (DWORD r = 0; r < g.rangeCount; ++r)
    std::fill_n(clone->attributes.begin() + g.ranges[r].FaceStart, g.ranges[r].FaceCount, g.ranges[r].AttribId);
  clone->Changed();
  *out = clone;
  return S_OK;
}

const MeshGeometry& ID3DXPMesh::Geometry() {
  if (impl->built.load(std::memory_order_acquire) != impl->current) {
    std::lock_guard<std::mutex> lock(impl->building);
    if (impl->built.load(std::memory_order_relaxed) != impl->current) impl->Build();
  }
  return impl->geometry;
}

BYTE* ID3DXPMesh::LockVertices() {
  Geometry();
  impl->geometry.revision = NextMeshRevision();
  return impl->vertexData.data();
}

HRESULT ID3DXPMesh::SetNumVertices(DWORD vertices) {
  impl->current = std::clamp(vertices, impl->minVertices, impl->maxVertices);
  return S_OK;
}

DWORD ID3DXPMesh::GetMinVertices() { return impl->minVertices; }
DWORD ID3DXPMesh::GetMaxVertices() { return impl->maxVertices; }
DWORD ID3DXPMesh::GetMinFaces() { return impl->facesAt[impl->minVertices]; }
DWORD ID3DXPMesh::GetMaxFaces() { return impl->facesAt[impl->maxVertices]; }

namespace {

constexpr uint32_t kNoNeed = 0xFFFFFFFFu;  // a face that draws nothing at any detail

// The least vertex count at which the face's corners, each mapped down its collapse
// chain, are still three different vertices.
uint32_t NeededVertices(uint32_t a, uint32_t b, uint32_t c, const std::vector<uint32_t>& collapseTo) {
  for (;;) {
    const uint32_t m = std::max({a, b, c});
    const uint32_t to = collapseTo[m];
    if (a == m) a = to;
    if (b == m) b = to;
    if (c == m) c = to;
    if (a == b || b == c || a == c) return m + 1;
  }
}

HRESULT GeneratePMesh(ID3DXMesh* mesh, const float* vertexWeights, DWORD minValue, DWORD options, ID3DXPMesh** out) {
  if (mesh == nullptr || !IsMeshFvf(mesh->fvf)) return D3DERR_INVALIDCALL;
  if (options != D3DXMESHSIMP_VERTEX && options != kSimplifyByFaces) return D3DERR_INVALIDCALL;
  const uint32_t vertexCount = mesh->GetNumVertices();
  const uint32_t faceCount = mesh->GetNumFaces();
  if (vertexCount == 0 || mesh->attributes.size() < faceCount) return D3DXERR_INVALIDDATA;
  for (uint32_t index : mesh->indices)
    if (index >= vertexCount) return D3DXERR_INVALIDDATA;

  const FvfLayout layout = LayoutOf(mesh->fvf);
  CollapseInput input;
  input.vertices = mesh->vertexData.data();
  input.layout = layout;
  input.vertexCount = vertexCount;
  input.indices = mesh->indices.data();
  input.attributes = mesh->attributes.data();
  input.faceCount = faceCount;
  input.vertexWeights = vertexWeights;
  CollapseOrder order;
  ComputeCollapseOrder(input, &order);

  // The first vertex removed takes the last place.
  std::vector<uint32_t> place(vertexCount);
  for (size_t k = 0; k < order.removed.size(); ++k)
    place[order.removed[k]] = vertexCount - 1 - static_cast<uint32_t>(k);
  place[order.survivor] = 0;

  std::unique_ptr<ID3DXPMesh::Impl> impl(new ID3DXPMesh::Impl);
  impl->options = mesh->options;
  impl->fvf = mesh->fvf;
  impl->stride = layout.stride;
  impl->maxVertices = vertexCount;
  impl->vertexData.resize(mesh->vertexData.size());
  impl->collapseTo.assign(vertexCount, 0);
  for (uint32_t v = 0; v < vertexCount; ++v) {
    std::copy_n(mesh->vertexData.data() + size_t{v} * layout.stride, layout.stride,
                impl->vertexData.data() + size_t{place[v]} * layout.stride);
    if (v != order.survivor) impl->collapseTo[place[v]] = place[order.target[v]];
  }

  // Attribute groups in id order; an id whose faces are all left out gets none.
  std::vector<DWORD> ids;
  for (uint32_t f = 0; f < faceCount; ++f)
    if (ids.empty() || ids.back() != mesh->attributes[f]) ids.push_back(mesh->attributes[f]);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

  // Faces that repeat a vertex draw nothing at any detail and are left out. The need of
  // each face walks its corners' collapse chains; that, its corners as placed and its
  // group are found on several threads.
  std::vector<uint32_t> need(faceCount), corners(size_t{faceCount} * 3), group(faceCount);
  InSlices(faceCount, [&](uint32_t from, uint32_t to, uint32_t) {
    for (uint32_t f = from; f < to; ++f) {
      const uint32_t a = place[mesh->indices[3 * f]], b = place[mesh->indices[3 * f + 1]],
                     c = place[mesh->indices[3 * f + 2]];
      corners[3 * size_t{f}] = a, corners[3 * size_t{f} + 1] = b, corners[3 * size_t{f} + 2] = c;
      need[f] = a == b || b == c || a == c ? kNoNeed : NeededVertices(a, b, c, impl->collapseTo);
      group[f] = static_cast<uint32_t>(std::lower_bound(ids.begin(), ids.end(), mesh->attributes[f]) - ids.begin());
    }
  });
  // By attribute, then by need, keeping the input order among equals: two counting sorts.
  std::vector<uint32_t> byNeed;
  {
    std::vector<uint32_t> start(size_t{vertexCount} + 2, 0);
    for (const uint32_t n : need)
      if (n != kNoNeed) ++start[n + 1];
    for (size_t n = 1; n < start.size(); ++n) start[n] += start[n - 1];
    byNeed.resize(start.back());
    for (uint32_t f = 0; f < faceCount; ++f)
      if (need[f] != kNoNeed) byNeed[start[need[f]]++] = f;
  }
  std::vector<uint32_t> first(ids.size() + 1, 0);
  for (const uint32_t f : byNeed) ++first[group[f] + 1];
  for (size_t r = 1; r < first.size(); ++r) first[r] += first[r - 1];
  for (size_t r = 0; r < ids.size(); ++r)
    if (first[r + 1] > first[r]) impl->groups.push_back({ids[r], first[r], first[r + 1] - first[r], 0, 0});

  const size_t kept = byNeed.size();
  impl->faceCorners.resize(kept * 3);
  impl->faceNeed.resize(kept);
  impl->facesAt.assign(size_t{vertexCount} + 1, 0);
  for (const uint32_t f : byNeed) {
    const uint32_t to = first[group[f]]++;
    std::copy_n(corners.begin() + 3 * size_t{f}, 3, impl->faceCorners.begin() + 3 * size_t{to});
    impl->faceNeed[to] = need[f];
    ++impl->facesAt[std::min<uint32_t>(need[f], vertexCount)];
  }
  for (uint32_t n = 1; n <= vertexCount; ++n) impl->facesAt[n] += impl->facesAt[n - 1];

  if (options == D3DXMESHSIMP_VERTEX) {
    impl->minVertices = std::clamp<DWORD>(minValue, 1, vertexCount);
  } else {
    const DWORD wanted = std::min<DWORD>(minValue, impl->facesAt[vertexCount]);
    impl->minVertices = static_cast<DWORD>(std::lower_bound(impl->facesAt.begin() + 1, impl->facesAt.end(), wanted) -
                                           impl->facesAt.begin());
  }
  impl->current = vertexCount;
  impl->mapped.resize(vertexCount);
  impl->indices.resize(kept * 3);
  impl->ranges.resize(impl->groups.size());

  auto* pmesh = new ID3DXPMesh(impl.release());
  pmesh->device = mesh->device;
  *out = pmesh;
  return S_OK;
}

}  // namespace

// Adjacency is not read: the topology comes from the positions themselves, which also
// joins faces that the vertex split for normals or texture coordinates keeps apart.
// Attribute weights are not offered; seams are weighed by fixed penalties instead.
HRESULT D3DXGeneratePMesh(ID3DXMesh* mesh, const DWORD* /*adjacency*/, const void* /*attributeWeights*/,
                          const float* vertexWeights, DWORD minValue, DWORD options, ID3DXPMesh** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  try {
    return GeneratePMesh(mesh, vertexWeights, minValue, options, out);
  } catch (const std::bad_alloc&) {
    // On whichever thread it ran out: the slices hand their failure to this one.
    return E_OUTOFMEMORY;
  }
}
