// Face adjacency in time linear in the faces: positions are joined through a hash
// table and half-edges are grouped by their lower vertex with a counting sort, then
// by their upper vertex; only the rare edge with more than two faces is sorted.
// Big meshes take the same steps in several slices on several threads, small ones in
// one slice on the calling thread, with the same result.
#include <algorithm>
#include <memory>
#include <utility>

#include "d3dx/mesh/fvf_layout.h"
#include "d3dx/mesh/weld.h"
#include "d3dx/slices.h"
#include "d3dx/unset_array.h"
#include "platform/contract.h"
#include "platform/d3dx_mesh.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// A half-edge as its upper vertex (high half) and its slot, face * 3 + edge (low half).
using HalfEdge = uint64_t;
uint32_t SlotOf(HalfEdge e) { return static_cast<uint32_t>(e); }
uint32_t HighOf(HalfEdge e) { return static_cast<uint32_t>(e >> 32); }

// Pairs the faces around one edge, given in slot order: each with the first after it
// that runs along the edge the other way. Faces of the same winding on an edge are a
// surface turned over there, not neighbours. `reversed` tells a half-edge's winding.
template <typename Reversed>
void PairAroundEdge(const HalfEdge* edges, size_t count, DWORD* out, Reversed&& reversed) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t a = SlotOf(edges[i]);
    if (out[a] != kNone) continue;
    for (size_t j = i + 1; j < count; ++j) {
      const uint32_t b = SlotOf(edges[j]);
      if (reversed(edges[i]) == reversed(edges[j]) || out[b] != kNone || a / 3 == b / 3) continue;
      out[a] = b / 3;
      out[b] = a / 3;
      break;
    }
  }
}

// From this many faces on, the work is shared between threads.
constexpr DWORD kThreadedFaces = 16384;

// How many slices a pass over `count` items takes: one when the mesh is small.
uint32_t SlicesFor(uint32_t count, bool threaded) { return threaded ? SliceCount(count) : 1; }

uint32_t NextCorner(uint32_t corner) { return corner % 3 == 2 ? corner - 2 : corner + 1; }

// Cuts [0, count) into `parts` contiguous ranges, in fixed point: item i goes to
// part i * parts / count, and part p begins at Begin(p).
class Parts {
 public:
  Parts(uint32_t count, uint32_t parts) : count(count), scale((uint64_t{parts} << 32) / std::max(count, 1u)) {}
  uint32_t Of(uint32_t i) const { return static_cast<uint32_t>((i * scale) >> 32); }
  uint32_t Begin(uint32_t part) const {
    return static_cast<uint32_t>(std::min<uint64_t>(((uint64_t{part} << 32) + scale - 1) / scale, count));
  }

 private:
  uint32_t count;
  uint64_t scale;
};

// Pairs the faces around each edge of one bucket (the half-edges of one lower vertex,
// in slot order), as the bucket sorted by upper vertex would pair them run by run.
// Most buckets are short and have no edge with more than two faces: those are matched
// by comparing all pairs, with no branch that depends on the data until the end.
template <typename Reversed>
void PairBucket(HalfEdge* begin, HalfEdge* end, DWORD* out, Reversed&& reversed) {
  constexpr size_t kShort = 16;
  const size_t n = static_cast<size_t>(end - begin);
  if (n <= kShort) {
    uint8_t partner[kShort];
    bool winding[kShort];
    bool crowded = false;
    for (size_t i = 0; i < n; ++i) {
      winding[i] = reversed(begin[i]);
      size_t found = i, matches = 0;
      for (size_t j = 0; j < i; ++j) {
        const bool same = HighOf(begin[j]) == HighOf(begin[i]);
        found = same ? j : found;
        matches += same;
      }
      partner[i] = static_cast<uint8_t>(found);
      crowded |= matches > 1;
    }
    if (!crowded) {
      DWORD spare[2];
      for (size_t i = 0; i < n; ++i) {
        const uint32_t a = SlotOf(begin[partner[i]]), b = SlotOf(begin[i]);
        // False too where i has no partner: then a == b.
        const bool pairs = (a / 3 != b / 3) & (winding[partner[i]] != winding[i]);
        *(pairs ? out + a : spare) = b / 3;
        *(pairs ? out + b : spare + 1) = a / 3;
      }
      return;
    }
  }
  std::sort(begin, end);
  for (HalfEdge* i = begin; i < end;) {
    HalfEdge* run = i + 1;
    while (run < end && HighOf(*run) == HighOf(*i)) ++run;
    PairAroundEdge(i, static_cast<size_t>(run - i), out, reversed);
    i = run;
  }
}

// Half-edges go by their lower vertex to one of a few ranges of vertices, in slot
// order; each range is then bucketed by lower vertex and paired in its own slice.
// Within an edge's bucket its faces come in slot order, whatever the slices, so
// every edge gets the same neighbour.
void AdjacencyInSlices(const ID3DXMesh& mesh, const FvfLayout& layout, uint32_t vertexCount, DWORD faces, bool threaded,
                       DWORD* out) {
  const uint32_t* indices = mesh.indices.data();
  // Seams split for normals or UVs still connect.
  const std::unique_ptr<uint32_t[]> repHeld = WeldPositions(mesh.vertexData.data(), layout, vertexCount, threaded);
  const uint32_t* rep = repHeld.get();
  auto forEachEdge = [&](uint32_t faceBegin, uint32_t faceEnd, auto&& visit) {
    for (uint32_t corner = faceBegin * 3; corner < faceEnd * 3; ++corner) {
      const uint32_t a = rep[indices[corner]], b = rep[indices[NextCorner(corner)]];
      if (a != b) visit(std::min(a, b), std::max(a, b), corner);
    }
  };

  const uint32_t ranges = SlicesFor(vertexCount, threaded), faceSlices = SlicesFor(faces, threaded);
  const Parts rangeOf(vertexCount, ranges), sliceOf(faces, faceSlices);
  // at[slice][range]: first where that slice's half-edges of that range go.
  uint32_t at[kMaxSlices][kMaxSlices] = {};
  ForEachSlice(faceSlices, [&](uint32_t slice) {
    const uint32_t begin = sliceOf.Begin(slice), end = sliceOf.Begin(slice + 1);
    std::fill(out + size_t{begin} * 3, out + size_t{end} * 3, kNone);
    uint32_t counts[kMaxSlices] = {};  // here, not in `at`, which the other slices write beside
    forEachEdge(begin, end, [&](uint32_t lower, uint32_t, uint32_t) { ++counts[rangeOf.Of(lower)]; });
    std::copy_n(counts, ranges, at[slice]);
  });
  uint32_t rangeStart[kMaxSlices + 1] = {};
  for (uint32_t r = 0, total = 0; r < ranges; ++r) {
    rangeStart[r] = total;
    for (uint32_t slice = 0; slice < faceSlices; ++slice) total += std::exchange(at[slice][r], total);
    rangeStart[r + 1] = total;
  }
  // Only the slots are binned: their vertices are looked up again where they are used,
  // which costs less than writing and reading three times the memory.
  auto binned = Unset<uint32_t>(rangeStart[ranges]);
  ForEachSlice(faceSlices, [&](uint32_t slice) {
    uint32_t next[kMaxSlices];
    std::copy_n(at[slice], ranges, next);
    forEachEdge(sliceOf.Begin(slice), sliceOf.Begin(slice + 1),
                [&](uint32_t lower, uint32_t, uint32_t slot) { binned[next[rangeOf.Of(lower)]++] = slot; });
    for (uint32_t r = 0; r < ranges; ++r)
      DROVIK_ASSERT(next[r] == (slice + 1 < faceSlices ? at[slice + 1][r] : rangeStart[r + 1]),
                    "a slice's half-edges overran their share of a range");
  });
  auto ends = [&](uint32_t slot) {
    const uint32_t a = rep[indices[slot]], b = rep[indices[NextCorner(slot)]];
    return std::pair{std::min(a, b), std::max(a, b)};
  };

  auto edges = Unset<HalfEdge>(rangeStart[ranges]);
  auto starts = Unset<uint32_t>(size_t{vertexCount} + 2 * ranges);
  // A half-edge runs the other way when it starts at its upper vertex.
  auto reversed = [&](HalfEdge e) { return rep[indices[SlotOf(e)]] == HighOf(e); };
  ForEachSlice(ranges, [&](uint32_t r) {
    const uint32_t first = rangeOf.Begin(r), width = rangeOf.Begin(r + 1) - first;
    const uint32_t* const from = binned.get() + rangeStart[r];
    const uint32_t* const to = binned.get() + rangeStart[r + 1];
    HalfEdge* const mine = edges.get() + rangeStart[r];
    // start[v - first + 1] is where v's bucket begins, once the scatter below is done.
    uint32_t* const start = starts.get() + first + 2 * r;
    std::fill_n(start, size_t{width} + 2, 0u);
    for (const uint32_t* slot = from; slot < to; ++slot) ++start[ends(*slot).first - first + 2];
    for (uint32_t i = 2; i < width + 2; ++i) start[i] += start[i - 1];
    for (const uint32_t* slot = from; slot < to; ++slot) {
      const auto [lower, upper] = ends(*slot);
      mine[start[lower - first + 1]++] = uint64_t{upper} << 32 | *slot;
    }
    DROVIK_ASSERT(start[width] == static_cast<uint32_t>(to - from), "the last bucket does not end the range");
    for (uint32_t v = 0; v < width; ++v) PairBucket(mine + start[v], mine + start[v + 1], out, reversed);
  });
}

}  // namespace

HRESULT GenerateAdjacency(ID3DXMesh* mesh, ID3DXBuffer** adjacency) {
  if (mesh == nullptr || adjacency == nullptr) return D3DERR_INVALIDCALL;
  *adjacency = nullptr;
  const FvfLayout layout = LayoutOf(mesh->fvf);
  if (layout.position < 0) return D3DERR_INVALIDCALL;
  const uint32_t vertexCount = mesh->GetNumVertices();
  const DWORD faces = mesh->GetNumFaces();
  for (uint32_t index : mesh->indices)
    if (index >= vertexCount) return D3DXERR_INVALIDDATA;
  auto* buffer = new ID3DXBuffer(size_t{faces} * 3 * sizeof(DWORD), ID3DXBuffer::Unfilled{});
  AdjacencyInSlices(*mesh, layout, vertexCount, faces, faces >= kThreadedFaces,
                    static_cast<DWORD*>(buffer->GetBufferPointer()));
  *adjacency = buffer;
  return S_OK;
}
