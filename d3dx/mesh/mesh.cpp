/*
 * Holds a triangle mesh in plain arrays of vertex bytes, indices and one attribute per face, and
 * hands it out through Geometry() as pointers into those arrays. Changed() must follow an edit of
 * faces or attributes, because it rebuilds the attribute ranges that Geometry() passes on.
 * Construction, Changed() and LockVertices() each take a new number from one shared counter, so a
 * reader that remembers a revision can tell that the data may differ.
 */
#include <algorithm>
#include <atomic>
#include <numeric>

#include "d3dx/mesh/fvf_layout.h"
#include "d3dx/mesh/revision.h"
#include "d3dx/mesh/vertex_buffer.h"
#include "platform/d3dx_mesh.h"

uint64_t NextMeshRevision() {
  // Meshes may be made on several threads at once; only uniqueness matters, not order.
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

HRESULT LockMeshVertices(ID3DXBaseMesh* mesh, UINT offset, UINT size, BYTE** data) {
  if (data == nullptr) return D3DERR_INVALIDCALL;
  *data = nullptr;
  const MeshGeometry& g = mesh->Geometry();
  // Widened to 64 bits so that neither this product nor offset + size below can wrap and slip past
  // the check. A size of 0 passes as long as offset lies inside the data.
  const uint64_t bytes = uint64_t{g.vertexCount} * g.stride;
  if (bytes == 0 || offset >= bytes || uint64_t{offset} + size > bytes) return D3DERR_INVALIDCALL;
  *data = mesh->LockVertices() + offset;
  return S_OK;
}

ID3DXMesh::ID3DXMesh(DWORD options, DWORD fvf, IDirect3DDevice8* device)
    : options(options), fvf(fvf), revision(NextMeshRevision()) {
  this->device = device;
}

DWORD ID3DXMesh::GetNumFaces() { return static_cast<DWORD>(indices.size() / 3); }

DWORD ID3DXMesh::GetNumVertices() {
  const DWORD stride = FvfStride(fvf);
  // A format with stride 0 counts as no vertices, which avoids dividing by zero.
  return stride == 0 ? 0 : static_cast<DWORD>(vertexData.size() / stride);
}

DWORD ID3DXMesh::GetFVF() { return fvf; }

DWORD ID3DXMesh::GetOptions() { return options; }

HRESULT ID3DXMesh::GetVertexBuffer(IDirect3DVertexBuffer8** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = NewMeshVertexBuffer(this);
  return S_OK;
}

HRESULT ID3DXMesh::CloneMeshFVF(DWORD cloneOptions, DWORD cloneFvf, IDirect3DDevice8* cloneDevice, ID3DXMesh** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!IsMeshFvf(cloneFvf) || !IsMeshFvf(fvf)) return D3DERR_INVALIDCALL;
  const FvfLayout from = LayoutOf(fvf);
  const FvfLayout to = LayoutOf(cloneFvf);
  const DWORD count = GetNumVertices();
  auto* clone = new ID3DXMesh(cloneOptions, cloneFvf, cloneDevice);
  clone->vertexData.resize(size_t{count} * to.stride);
  for (DWORD i = 0; i < count; ++i)
    ConvertVertex(vertexData.data() + size_t{i} * from.stride, from, clone->vertexData.data() + size_t{i} * to.stride,
                  to);
  // Ranges are not copied: Changed() derives them from these two arrays and gives the clone its
  // own revision.
  clone->indices = indices;
  clone->attributes = attributes;
  clone->Changed();
  *out = clone;
  return S_OK;
}

const MeshGeometry& ID3DXMesh::Geometry() {
  // The same member is refilled on each call, so an earlier reference sees the new values, and its
  // pointers last only until the vectors are resized or swapped.
  geometry.fvf = fvf;
  geometry.stride = FvfStride(fvf);
  geometry.vertices = vertexData.data();
  geometry.vertexCount = GetNumVertices();
  geometry.indices = indices.data();
  geometry.faceCount = GetNumFaces();
  geometry.ranges = ranges.data();
  geometry.rangeCount = static_cast<DWORD>(ranges.size());
  geometry.revision = revision;
  return geometry;
}

BYTE* ID3DXMesh::LockVertices() {
  // Writes through the returned pointer can't be seen here, so the lock itself counts as the
  // change.
  revision = NextMeshRevision();
  return vertexData.data();
}

void ID3DXMesh::SortFacesByAttribute() {
  const DWORD faces = GetNumFaces();
  attributes.resize(faces, 0);
  // Sorted faces still need their ranges rebuilt. A mesh without faces also leaves here, so
  // max_element below has an element to point at.
  if (std::is_sorted(attributes.begin(), attributes.end())) return Changed();
  std::vector<DWORD> order(faces);
  const DWORD highest = *std::max_element(attributes.begin(), attributes.end());
  // The counting table grows with the highest id, so it is used only while that stays below the
  // face count; sparse ids take the comparison sort.
  if (highest < faces) {
    // A counting sort, stable as the sort below: faces of one attribute keep their order.
    std::vector<DWORD> start(size_t{highest} + 2, 0);
    for (DWORD a : attributes) ++start[size_t{a} + 1];
    // Attributes {2, 0, 2} give start {0, 1, 1, 3}: attribute 0 begins at place 0 and attribute 2
    // at place 1, so order becomes {1, 0, 2}.
    for (size_t a = 1; a < start.size(); ++a) start[a] += start[a - 1];
    for (DWORD f = 0; f < faces; ++f) order[start[attributes[f]]++] = f;
  } else {
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return attributes[a] < attributes[b]; });
  }
  std::vector<uint32_t> sortedIndices(indices.size());
  std::vector<DWORD> sortedAttributes(faces);
  for (DWORD f = 0; f < faces; ++f) {
    std::copy_n(&indices[size_t{order[f]} * 3], 3, &sortedIndices[size_t{f} * 3]);
    sortedAttributes[f] = attributes[order[f]];
  }
  indices.swap(sortedIndices);
  attributes.swap(sortedAttributes);
  Changed();
}

// One range per run of equal attributes in face order; after SortFacesByAttribute
// that is one range per attribute.
void ID3DXMesh::Changed() {
  const DWORD faces = GetNumFaces();
  attributes.resize(faces, 0);
  ranges.clear();
  for (DWORD f = 0; f < faces;) {
    const DWORD id = attributes[f], start = f;
    while (f < faces && attributes[f] == id) ++f;
    // A run has at least one face, so lo and hi are always replaced. Indices from 4 to 9 give a
    // first vertex of 4 and a count of 6, including unused vertices between them.
    uint32_t lo = 0xFFFFFFFFu, hi = 0;
    for (size_t i = size_t{start} * 3; i < size_t{f} * 3; ++i) {
      lo = std::min(lo, indices[i]);
      hi = std::max(hi, indices[i]);
    }
    ranges.push_back({id, start, f - start, lo, hi - lo + 1});
  }
  revision = NextMeshRevision();
}
