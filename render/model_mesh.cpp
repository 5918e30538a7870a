/*
 * Gives a loaded mesh the one vertex layout in use here, then builds from it a progressive mesh
 * that can lose detail.
 */
#include "render/model_mesh.h"

ID3DXMesh* ToModelLayout(ID3DXMesh* mesh, IDirect3DDevice8* device) {
  if (mesh->GetFVF() == kModelFvf) {
    // The added reference means the result is released the same way, copied or not.
    mesh->AddRef();
    return mesh;
  }
  ID3DXMesh* converted = nullptr;
  if (FAILED(mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, kModelFvf, device, &converted)) || !converted) return nullptr;
  // Only a file without normals of its own gets computed ones.
  if (!(mesh->GetFVF() & D3DFVF_NORMAL)) D3DXComputeNormals(converted);
  return converted;
}

HRESULT GenerateModelPMesh(ID3DXMesh* mesh, ID3DXBuffer* adjacency, ID3DXPMesh** out) {
  const auto* faceAdjacency = adjacency ? static_cast<const DWORD*>(adjacency->GetBufferPointer()) : nullptr;
  return D3DXGeneratePMesh(mesh, faceAdjacency, nullptr, nullptr, 1, D3DXMESHSIMP_VERTEX, out);
}
