// Feeds arbitrary bytes to the .x reader, from the file header to the merged
// mesh. A load either fails or gives a mesh whose indices and attributes stay
// inside its vertices and materials.
#include <cstddef>
#include <cstdint>

#include "d3dx/xfile/load.h"
#include "platform/d3dx_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD materialCount = 0;
  ID3DXMesh* mesh = nullptr;
  const HRESULT result = D3DXLoadMeshFromXInMemory(data, static_cast<DWORD>(size), D3DXMESH_SYSTEMMEM, nullptr,
                                                   &adjacency, &materials, &materialCount, &mesh);
  if (FAILED(result)) {
    if (mesh || materials || adjacency || materialCount) __builtin_trap();
    return 0;
  }
  if (!mesh || !materials || !adjacency || materialCount == 0) __builtin_trap();
  const DWORD vertices = mesh->GetNumVertices();
  const DWORD faces = mesh->GetNumFaces();
  if (faces == 0 || mesh->attributes.size() != faces) __builtin_trap();
  for (uint32_t index : mesh->indices)
    if (index >= vertices) __builtin_trap();
  for (DWORD attribute : mesh->attributes)
    if (attribute >= materialCount) __builtin_trap();
  if (adjacency->GetBufferSize() != faces * 3 * sizeof(DWORD)) __builtin_trap();
  const auto* entries = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
  for (DWORD i = 0; i < materialCount; ++i) {
    const char* name = entries[i].pTextureFilename;
    if (name) {
      volatile char first = name[0];  // the name must be readable
      (void)first;
    }
  }
  mesh->Release();
  materials->Release();
  adjacency->Release();
  return 0;
}
