// Our meshes on the system's Direct3D 8 device: a subset is drawn straight from
// the mesh's memory, and the vertex buffer a mesh hands out is a view of that
// memory that follows the system's interface.
#include "d3dx/mesh/vertex_buffer.h"
#include "platform/d3dx_mesh.h"

namespace {

// Adapts a mesh to the vertex buffer interface and draws its subsets. The buffer holds no
// vertices, only a counted reference to the mesh: Lock and GetDesc ask the mesh each time. Its own
// count starts at one for the caller, and the last Release deletes it, which gives the mesh
// reference back. DrawSubset bypasses the buffer and passes the mesh's arrays to the device.
class MeshVertexBuffer final : public IDirect3DVertexBuffer8 {
 public:
  // The buffer keeps its mesh alive: a caller may release the mesh while it still holds a lock.
  explicit MeshVertexBuffer(ID3DXBaseMesh* mesh) : mesh(mesh) { mesh->AddRef(); }

  HRESULT WINAPI QueryInterface(REFIID, void** object) override {
    if (object != nullptr) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG WINAPI AddRef() override { return ++refs; }
  ULONG WINAPI Release() override {
    // Copied first because refs is gone once the object deletes itself.
    const ULONG left = --refs;
    if (left == 0) delete this;
    return left;
  }
  HRESULT WINAPI GetDevice(IDirect3DDevice8** device) override {
    if (device == nullptr) return D3DERR_INVALIDCALL;
    *device = mesh->device;
    // A mesh without a device fails here, with null already stored for the caller; otherwise the
    // caller gets a reference it must release.
    if (*device == nullptr) return D3DERR_INVALIDCALL;
    (*device)->AddRef();
    return S_OK;
  }
  HRESULT WINAPI SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT WINAPI GetPrivateData(REFGUID, void*, DWORD*) override { return D3DERR_NOTFOUND; }
  HRESULT WINAPI FreePrivateData(REFGUID) override { return D3DERR_NOTFOUND; }
  DWORD WINAPI SetPriority(DWORD) override { return 0; }
  DWORD WINAPI GetPriority() override { return 0; }
  void WINAPI PreLoad() override {}
  D3DRESOURCETYPE WINAPI GetType() override { return D3DRTYPE_VERTEXBUFFER; }

  HRESULT WINAPI Lock(UINT offset, UINT size, BYTE** data, DWORD /*flags*/) override {
    const HRESULT result = LockMeshVertices(mesh, offset, size, data);
    if (SUCCEEDED(result)) locked = true;
    return result;
  }
  HRESULT WINAPI Unlock() override {
    if (!locked) return D3DERR_INVALIDCALL;
    locked = false;
    return S_OK;
  }
  HRESULT WINAPI GetDesc(D3DVERTEXBUFFER_DESC* description) override {
    if (description == nullptr) return D3DERR_INVALIDCALL;
    const MeshGeometry& g = mesh->Geometry();
    *description = {};
    description->Format = D3DFMT_VERTEXDATA;
    description->Type = D3DRTYPE_VERTEXBUFFER;
    description->Pool = D3DPOOL_SYSTEMMEM;
    // In bytes: 24 vertices of stride 32 give 768.
    description->Size = g.vertexCount * g.stride;
    description->FVF = g.fvf;
    return S_OK;
  }

 private:
  // Private, so that outside code can end the object only through Release.
  virtual ~MeshVertexBuffer() { mesh->Release(); }

  ID3DXBaseMesh* mesh;
  ULONG refs = 1;
  // A flag, not a count: after two Locks the first Unlock succeeds and the second returns
  // D3DERR_INVALIDCALL.
  bool locked = false;
};

}  // namespace

IDirect3DVertexBuffer8* NewMeshVertexBuffer(ID3DXBaseMesh* mesh) { return new MeshVertexBuffer(mesh); }

HRESULT ID3DXBaseMesh::DrawSubset(DWORD attribId) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  const MeshGeometry& g = Geometry();
  for (DWORD r = 0; r < g.rangeCount; ++r) {
    const D3DXATTRIBUTERANGE& range = g.ranges[r];
    // Only the first non-empty range with this id is drawn, as the loop returns from it.
    if (range.AttribId != attribId || range.FaceCount == 0) continue;
    // Direct3D 8 takes a vertex format code here in place of a shader handle.
    device->SetVertexShader(g.fvf);
    // Three indices per face: a range starting at face 10 begins at index 30.
    return device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, g.vertexCount, range.FaceCount,
                                          g.indices + size_t{range.FaceStart} * 3, D3DFMT_INDEX32, g.vertices,
                                          g.stride);
  }
  // An id with no faces is not an error.
  return S_OK;
}
