// A mesh's faces go to its device as they are, and its vertex buffer is a view
// into the mesh's own memory: what the GL and recording devices take.
#include "d3dx/mesh/vertex_buffer.h"
#include "platform/d3dx_mesh.h"

HRESULT ID3DXBaseMesh::DrawSubset(DWORD attribId) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  return device->DrawMeshSubset(this, Geometry(), attribId);
}

IDirect3DVertexBuffer8* NewMeshVertexBuffer(ID3DXBaseMesh* mesh) { return new IDirect3DVertexBuffer8(mesh); }

// The buffer keeps its mesh alive: a caller may release the mesh while it still holds a lock.
IDirect3DVertexBuffer8::IDirect3DVertexBuffer8(ID3DXBaseMesh* mesh) : mesh(mesh) { mesh->AddRef(); }

IDirect3DVertexBuffer8::~IDirect3DVertexBuffer8() { mesh->Release(); }

HRESULT IDirect3DVertexBuffer8::Lock(UINT offset, UINT size, BYTE** data, DWORD /*flags*/) {
  const HRESULT result = LockMeshVertices(mesh, offset, size, data);
  if (SUCCEEDED(result)) locked = true;
  return result;
}

HRESULT IDirect3DVertexBuffer8::Unlock() {
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  return S_OK;
}

ULONG IDirect3DVertexBuffer8::Release() {
  delete this;
  return 0;
}
