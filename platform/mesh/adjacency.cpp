// Face adjacency in time linear in the faces: positions are joined through a hash
// table and half-edges are grouped by their lower vertex with a counting sort, then
// by their upper vertex through a table stamped per group; nothing is sorted.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/d3dx_mesh.h"
#include "platform/mesh/fvf_layout.h"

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
