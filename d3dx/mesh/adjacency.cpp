// Face adjacency in time linear in the faces: positions are joined through a hash
// table and half-edges are grouped by their lower vertex with a counting sort, then
// by their upper vertex through a table stamped per group; nothing is sorted.
// Big meshes take the same steps on several threads, with the same result.
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "d3dx/mesh/fvf_layout.h"
#include "d3dx/slices.h"
#include "platform/d3dx_mesh.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// The bits of a position, with -0 folded into +0 so that equal positions match.
struct PositionBits {
  uint32_t x, y, z;
  bool operator==(const PositionBits&) const = default;
};

PositionBits BitsAt(const BYTE* at) {
  float c[3];
  std::memcpy(c, at, sizeof c);
  for (float& v : c) v += 0.0f;
  PositionBits bits;
  std::memcpy(&bits, c, sizeof bits);
  return bits;
}

uint32_t HashOf(const PositionBits& p) {
  uint64_t h = (uint64_t{p.x} * 0x9E3779B97F4A7C15ull) ^ (uint64_t{p.y} * 0xC2B2AE3D27D4EB4Full) ^
               (uint64_t{p.z} * 0x165667B19E3779F9ull);
  return static_cast<uint32_t>(h ^ (h >> 29));
}

// Per vertex: the lowest-numbered vertex at the same position, so seams split for
// normals or UVs still connect.
std::vector<uint32_t> Representatives(const ID3DXMesh& mesh, const FvfLayout& layout, uint32_t vertexCount) {
  std::vector<PositionBits> bits(vertexCount);
  for (uint32_t v = 0; v < vertexCount; ++v)
    bits[v] = BitsAt(mesh.vertexData.data() + size_t{v} * layout.stride + layout.position);
  size_t slots = 16;
  while (slots < size_t{vertexCount} * 2) slots *= 2;
  const size_t mask = slots - 1;
  std::vector<uint32_t> table(slots, kNone);
  std::vector<uint32_t> rep(vertexCount);
  for (uint32_t v = 0; v < vertexCount; ++v) {
    size_t at = HashOf(bits[v]) & mask;
    while (table[at] != kNone && !(bits[table[at]] == bits[v])) at = (at + 1) & mask;
    if (table[at] == kNone) table[at] = v;
    rep[v] = table[at];
  }
  return rep;
}

// A half-edge as its upper vertex (high half) and its slot, face * 3 + edge (low half).
using HalfEdge = uint64_t;
uint32_t SlotOf(HalfEdge e) { return static_cast<uint32_t>(e); }
uint32_t HighOf(HalfEdge e) { return static_cast<uint32_t>(e >> 32); }

// Pairs the faces around one edge, given in slot order: faces of opposite winding
// first (a consistent surface), then whatever is left. `reversed` tells a slot's winding.
template <typename Reversed>
void PairAroundEdge(const HalfEdge* edges, size_t count, DWORD* out, Reversed&& reversed) {
  if (count == 2) {
    const uint32_t a = SlotOf(edges[0]), b = SlotOf(edges[1]);
    if (a / 3 != b / 3) {
      out[a] = b / 3;
      out[b] = a / 3;
    }
    return;
  }
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < count; ++i) {
      const uint32_t a = SlotOf(edges[i]);
      if (out[a] != kNone) continue;
      for (size_t j = i + 1; j < count; ++j) {
        const uint32_t b = SlotOf(edges[j]);
        const bool fits = pass == 1 || reversed(a) != reversed(b);
        if (!fits || out[b] != kNone || a / 3 == b / 3) continue;
        out[a] = b / 3;
        out[b] = a / 3;
        break;
      }
    }
}

// From this many faces on, the work is shared between threads.
constexpr DWORD kThreadedFaces = 16384;

uint32_t NextCorner(uint32_t corner) { return corner % 3 == 2 ? corner - 2 : corner + 1; }

// An array left unset, for passes that set every element themselves.
template <typename T>
std::unique_ptr<T[]> Unset(size_t count) {
  return std::unique_ptr<T[]>(new T[std::max<size_t>(count, 1)]);
}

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

// As Representatives, on several threads. The table is cut into regions by hash, and
// each thread fills one region, taking its vertices in order: as on one thread, the
// first vertex at a position is the lowest. Nothing is shared between the threads.
std::unique_ptr<uint32_t[]> RepresentativesInSlices(const ID3DXMesh& mesh, const FvfLayout& layout,
                                                    uint32_t vertexCount) {
  // Few regions, since each thread looks at every vertex to find its own.
  const uint32_t regions = std::min(SliceCount(vertexCount), 8u);
  const Parts regionOf(0xFFFFFFFFu, regions);
  size_t regionSlots = 16;
  while (regionSlots * regions < size_t{vertexCount} * 2) regionSlots *= 2;
  const size_t mask = regionSlots - 1;
  auto bits = Unset<PositionBits>(vertexCount);
  auto hashes = Unset<uint32_t>(vertexCount);
  auto region = Unset<uint8_t>(vertexCount);
  InSlices(vertexCount, [&](uint32_t begin, uint32_t end, uint32_t) {
    for (uint32_t v = begin; v < end; ++v) {
      bits[v] = BitsAt(mesh.vertexData.data() + size_t{v} * layout.stride + layout.position);
      hashes[v] = HashOf(bits[v]);
      region[v] = static_cast<uint8_t>(regionOf.Of(hashes[v]));
    }
  });
  auto table = Unset<uint32_t>(regionSlots * regions);
  auto rep = Unset<uint32_t>(vertexCount);
  ForEachSlice(regions, [&](uint32_t r) {
    uint32_t* slots = table.get() + regionSlots * r;
    std::fill_n(slots, regionSlots, kNone);
    for (uint32_t v = 0; v < vertexCount; ++v) {
      if (region[v] != r) continue;
      size_t at = hashes[v] & mask;
      while (slots[at] != kNone && !(bits[slots[at]] == bits[v])) at = (at + 1) & mask;
      if (slots[at] == kNone) slots[at] = v;
      rep[v] = slots[at];
    }
  });
  return rep;
}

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
    bool crowded = false;
    for (size_t i = 0; i < n; ++i) {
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
        const bool pairs = a / 3 != b / 3;  // false too where i has no partner: then a == b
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

// GenerateAdjacency for big meshes. Half-edges go by their lower vertex to one of a
// few ranges of vertices, in slot order; each range is then bucketed by lower vertex
// and paired on its own thread. Within an edge's bucket its faces come in slot order,
// as on one thread, so every edge gets the same neighbour.
void AdjacencyInSlices(const ID3DXMesh& mesh, const FvfLayout& layout, uint32_t vertexCount, DWORD faces, DWORD* out) {
  const uint32_t* indices = mesh.indices.data();
  const std::unique_ptr<uint32_t[]> repHeld = RepresentativesInSlices(mesh, layout, vertexCount);
  const uint32_t* rep = repHeld.get();
  auto forEachEdge = [&](uint32_t faceBegin, uint32_t faceEnd, auto&& visit) {
    for (uint32_t corner = faceBegin * 3; corner < faceEnd * 3; ++corner) {
      const uint32_t a = rep[indices[corner]], b = rep[indices[NextCorner(corner)]];
      if (a != b) visit(std::min(a, b), std::max(a, b), corner);
    }
  };

  const uint32_t ranges = SliceCount(vertexCount), faceSlices = SliceCount(faces);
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
  });
  auto ends = [&](uint32_t slot) {
    const uint32_t a = rep[indices[slot]], b = rep[indices[NextCorner(slot)]];
    return std::pair{std::min(a, b), std::max(a, b)};
  };

  auto edges = Unset<HalfEdge>(rangeStart[ranges]);
  auto starts = Unset<uint32_t>(size_t{vertexCount} + 2 * ranges);
  auto reversed = [&](uint32_t slot) { return rep[indices[slot]] > rep[indices[NextCorner(slot)]]; };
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
  if (faces >= kThreadedFaces) {
    auto* buffer = new ID3DXBuffer(size_t{faces} * 3 * sizeof(DWORD), ID3DXBuffer::Unfilled{});
    AdjacencyInSlices(*mesh, layout, vertexCount, faces, static_cast<DWORD*>(buffer->GetBufferPointer()));
    *adjacency = buffer;
    return S_OK;
  }
  const std::vector<uint32_t> rep = Representatives(*mesh, layout, vertexCount);

  // Half-edges bucketed by their lower vertex, in slot order inside each bucket.
  std::vector<uint32_t> start(size_t{vertexCount} + 1, 0);
  const uint32_t* indices = mesh->indices.data();
  for (size_t corner = 0; corner < size_t{faces} * 3; ++corner) {
    const uint32_t a = rep[indices[corner]], b = rep[indices[corner % 3 == 2 ? corner - 2 : corner + 1]];
    if (a != b) ++start[std::min(a, b) + 1];
  }
  for (uint32_t v = 0; v < vertexCount; ++v) start[v + 1] += start[v];
  std::vector<HalfEdge> edges(start[vertexCount]);
  std::vector<uint32_t> fill(start.begin(), start.end() - 1);
  for (size_t corner = 0; corner < size_t{faces} * 3; ++corner) {
    const uint32_t a = rep[indices[corner]], b = rep[indices[corner % 3 == 2 ? corner - 2 : corner + 1]];
    if (a != b) edges[fill[std::min(a, b)]++] = uint64_t{std::max(a, b)} << 32 | corner;
  }
  auto reversed = [&](uint32_t slot) { return rep[indices[slot]] > rep[indices[slot % 3 == 2 ? slot - 2 : slot + 1]]; };

  auto* buffer = new ID3DXBuffer(size_t{faces} * 3 * sizeof(DWORD));
  DWORD* out = static_cast<DWORD*>(buffer->GetBufferPointer());
  std::fill_n(out, size_t{faces} * 3, kNone);
  // In each bucket, already in slot order, the half-edges of one upper vertex are
  // the faces around one edge: counted first, then paired, two at once in the common case.
  std::vector<uint32_t> seenIn(vertexCount, kNone), count(vertexCount), first(vertexCount);
  for (uint32_t v = 0; v < vertexCount; ++v) {
    const uint32_t begin = start[v], end = start[v + 1];
    bool crowded = false;  // some edge has more than two faces
    for (uint32_t i = begin; i < end; ++i) {
      const uint32_t h = HighOf(edges[i]);
      if (seenIn[h] != v) {
        seenIn[h] = v;
        count[h] = 0;
        first[h] = i;
      }
      if (++count[h] > 2) crowded = true;
    }
    if (crowded) {
      // Rare: the bucket sorted by edge, then slot, puts each edge's faces side by side.
      std::sort(edges.begin() + begin, edges.begin() + end);
      for (uint32_t i = begin; i < end;) {
        uint32_t run = i + 1;
        while (run < end && HighOf(edges[run]) == HighOf(edges[i])) ++run;
        PairAroundEdge(edges.data() + i, run - i, out, reversed);
        i = run;
      }
      continue;
    }
    for (uint32_t i = begin; i < end; ++i) {
      const uint32_t h = HighOf(edges[i]);
      if (count[h] == 2 && first[h] != i) {
        const HalfEdge pair[2] = {edges[first[h]], edges[i]};
        PairAroundEdge(pair, 2, out, reversed);
      }
    }
  }
  *adjacency = buffer;
  return S_OK;
}
