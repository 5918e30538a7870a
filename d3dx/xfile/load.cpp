/*
 * Turns a .x model, given as bytes or as a file name, into a mesh with optional adjacency and
 * material buffers. The file path ends in the in-memory entry point, so both share one route:
 * parse, merge all meshes into one, build the mesh, then make the side buffers. Outputs are nulled
 * before any work and filled as each part is ready, with the mesh last. An out-of-memory exception
 * is caught around that route, where non-null outputs show what has to be released.
 */
#include "d3dx/xfile/load.h"

#include <memory>
#include <new>

#include "d3dx/image/file_names.h"
#include "d3dx/xfile/merge.h"
#include "d3dx/xfile/parser.h"

namespace {

// Compared with the buffer's capacity, not its size, so a small file read into a large kept buffer
// still counts as large.
constexpr size_t kKeptFileBufferBytes = size_t{32} << 20;

struct ReleaseMesh {
  void operator()(ID3DXMesh* mesh) const { mesh->Release(); }
};
using HeldMesh = std::unique_ptr<ID3DXMesh, ReleaseMesh>;

// Takes the merged vertices and faces over.
HeldMesh BuildMesh(XMergedMesh* merged, DWORD options, IDirect3DDevice8* device) {
  HeldMesh mesh(new ID3DXMesh(options, merged->Fvf(), device));
  mesh->vertexData = std::move(merged->vertices);
  mesh->indices = std::move(merged->indices);
  mesh->attributes = std::move(merged->attributes);
  // Sorting comes before adjacency is generated from this mesh, so the adjacency follows the final
  // face order.
  mesh->SortFacesByAttribute();
  return mesh;
}

ID3DXBuffer* BuildMaterials(const std::vector<XMeshMaterial>& materials) {
  auto* buffer = new ID3DXBuffer(materials.size() * sizeof(D3DXMATERIAL));
  // A short string can keep its characters inside the string object, so growing the vector could
  // move them and leave earlier pointers dangling.
  for (const XMeshMaterial& m : materials) buffer->strings.push_back(m.textureFilename);
  // The names are all in place before any entry points into them.
  auto* entries = static_cast<D3DXMATERIAL*>(buffer->GetBufferPointer());
  for (size_t i = 0; i < materials.size(); ++i) {
    entries[i].MatD3D = materials[i].material;
    // The pointer leads into the buffer's own strings and is valid only while the buffer lives. A
    // material without a texture gets null, not an empty name.
    entries[i].pTextureFilename = buffer->strings[i].empty() ? nullptr : buffer->strings[i].data();
  }
  return buffer;
}

void ClearOutputs(ID3DXBuffer** adjacency, ID3DXBuffer** materials, DWORD* materialCount, ID3DXMesh** mesh) {
  if (adjacency) *adjacency = nullptr;
  if (materials) *materials = nullptr;
  if (materialCount) *materialCount = 0;
  if (mesh) *mesh = nullptr;
}

HRESULT LoadInMemory(const void* memory, DWORD size, DWORD options, IDirect3DDevice8* device, ID3DXBuffer** adjacency,
                     ID3DXBuffer** materials, DWORD* materialCount, ID3DXMesh** mesh, std::string* reason) {
  XTemplateRegistry templates = XTemplateRegistry::Standard();
  XFile file;
  if (!ParseXFile(static_cast<const uint8_t*>(memory), size, &templates, &file, reason)) return D3DXERR_INVALIDDATA;
  XMergedMesh merged;
  if (!MergeXMeshes(file, &merged, reason)) return D3DXERR_INVALIDDATA;
  file = XFile{};  // the parsed objects are no longer needed; free them before building

  // Only the geometry arrays are moved out of the merged data; its materials are still needed
  // below.
  HeldMesh built = BuildMesh(&merged, options, device);
  if (adjacency && FAILED(GenerateAdjacency(built.get(), adjacency))) {
    ClearOutputs(adjacency, materials, materialCount, mesh);
    if (reason) *reason = "face adjacency could not be made";
    return E_FAIL;
  }
  if (materials) *materials = BuildMaterials(merged.materials);
  // At least 1 on success: two meshes without materials share one default and give 1.
  if (materialCount) *materialCount = static_cast<DWORD>(merged.materials.size());
  // Handed over last, after everything that can throw, so the handler in the caller has no mesh to
  // release. If the caller wants no mesh, the holder releases it.
  if (mesh) *mesh = built.release();
  return S_OK;
}

}  // namespace

HRESULT D3DXLoadMeshFromXInMemory(const void* memory, DWORD size, DWORD options, IDirect3DDevice8* device,
                                  ID3DXBuffer** adjacency, ID3DXBuffer** materials, DWORD* materialCount,
                                  ID3DXMesh** mesh, std::string* reason) {
  ClearOutputs(adjacency, materials, materialCount, mesh);
  // Null with size 0 goes on to the parser, since an empty vector may give a null pointer.
  if (memory == nullptr && size > 0) {
    if (reason) *reason = "no file data";
    return D3DERR_INVALIDCALL;
  }
  try {
    return LoadInMemory(memory, size, options, device, adjacency, materials, materialCount, mesh, reason);
  } catch (const std::bad_alloc&) {
    // On whichever thread it ran out: the slices hand their failure to this one.
    if (adjacency && *adjacency) (*adjacency)->Release();
    if (materials && *materials) (*materials)->Release();
    ClearOutputs(adjacency, materials, materialCount, mesh);
    if (reason) *reason = "not enough memory to load the model";
    return E_OUTOFMEMORY;
  }
}

HRESULT LoadMeshFromXFile(const char* fileName, DWORD options, IDirect3DDevice8* device, ID3DXBuffer** adjacency,
                          ID3DXBuffer** materials, DWORD* materialCount, ID3DXMesh** mesh, std::string* reason) {
  ClearOutputs(adjacency, materials, materialCount, mesh);
  if (fileName == nullptr || *fileName == '\0') {
    if (reason) *reason = "no file name";
    return E_FAIL;
  }
  const std::string path = ResolveFileName(fileName);
  if (path.empty()) {
    // "/models/a.x" gets the first text, "models/a.x" the second.
    if (reason) *reason = fileName[0] == '/' ? "no such file" : "no such file in the working directory";
    return E_FAIL;
  }
  // The buffer stays with the thread for its next file, unless it is too large to keep:
  // the allocator hands large blocks back to the system, and taking fresh pages again
  // cost a sixth of the whole load of a large text model.
  thread_local std::vector<uint8_t> bytes;
  const bool read = ReadWholeFile(path, kMaxXFileBytes, &bytes);
  // The 512 MiB read limit is 536870912 bytes, so the size fits a DWORD.
  const HRESULT result = read ? D3DXLoadMeshFromXInMemory(bytes.data(), static_cast<DWORD>(bytes.size()), options,
                                                          device, adjacency, materials, materialCount, mesh, reason)
                              : E_FAIL;
  if (bytes.capacity() > kKeptFileBufferBytes) std::vector<uint8_t>().swap(bytes);
  if (!read && reason) *reason = "cannot read the file (a folder, unreadable, or larger than 512 MiB)";
  return result;
}

HRESULT D3DXLoadMeshFromX(const char* fileName, DWORD options, IDirect3DDevice8* device, ID3DXBuffer** adjacency,
                          ID3DXBuffer** materials, DWORD* materialCount, ID3DXMesh** mesh) {
  return LoadMeshFromXFile(fileName, options, device, adjacency, materials, materialCount, mesh, nullptr);
}
