// Face adjacency in time linear in the faces: positions are joined through a hash
// table and half-edges are grouped by their lower vertex with a counting sort, so no
// comparison sort runs over the whole mesh.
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

struct HalfEdge {
  uint32_t high;
  uint32_t slot;  // face * 3 + edge
  bool reversed;
};

// Pairs the faces around one edge, given in slot order: faces of opposite winding
// first (a consistent surface), then whatever is left.
void PairAroundEdge(const HalfEdge* edges, size_t count, DWORD* out) {
  if (count == 2) {
    if (edges[0].slot / 3 != edges[1].slot / 3) {
      out[edges[0].slot] = edges[1].slot / 3;
      out[edges[1].slot] = edges[0].slot / 3;
    }
    return;
  }
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < count; ++i) {
      if (out[edges[i].slot] != kNone) continue;
      for (size_t j = i + 1; j < count; ++j) {
        const bool fits = pass == 1 || edges[i].reversed != edges[j].reversed;
        if (!fits || out[edges[j].slot] != kNone || edges[i].slot / 3 == edges[j].slot / 3) continue;
        out[edges[i].slot] = edges[j].slot / 3;
        out[edges[j].slot] = edges[i].slot / 3;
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
    if (a != b) edges[fill[std::min(a, b)]++] = {std::max(a, b), static_cast<uint32_t>(corner), a > b};
  }

  auto* buffer = new ID3DXBuffer(size_t{faces} * 3 * sizeof(DWORD));
  DWORD* out = static_cast<DWORD*>(buffer->GetBufferPointer());
  std::fill_n(out, size_t{faces} * 3, kNone);
  for (uint32_t v = 0; v < vertexCount; ++v) {
    if (start[v] == start[v + 1]) continue;  // also when no face has an edge at all
    HalfEdge* first = edges.data() + start[v];
    HalfEdge* last = edges.data() + start[v + 1];
    // Few edges leave most vertices: an insertion sort by the other end keeps slot order.
    if (last - first > 32) {
      std::stable_sort(first, last, [](const HalfEdge& x, const HalfEdge& y) { return x.high < y.high; });
    } else {
      for (HalfEdge* i = first + 1; i < last; ++i) {
        const HalfEdge e = *i;
        HalfEdge* j = i;
        for (; j > first && (j - 1)->high > e.high; --j) *j = *(j - 1);
        *j = e;
      }
    }
    for (HalfEdge* i = first; i < last;) {
      HalfEdge* end = i + 1;
      while (end < last && end->high == i->high) ++end;
      PairAroundEdge(i, static_cast<size_t>(end - i), out);
      i = end;
    }
  }
  *adjacency = buffer;
  return S_OK;
}
