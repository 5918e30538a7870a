// Our meshes on our own devices (GL and recording): DrawSubset hands the mesh's
// current geometry to the device it was made with.
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3dx_mesh.h"

namespace {

// Counts what a mesh asks of its device; nothing else is used.
class DrawCountingDevice : public IDirect3DDevice8 {
 public:
  ULONG Release() override { return 0; }
  HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return S_OK; }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return S_OK; }
  HRESULT SetLight(DWORD, const D3DLIGHT8*) override { return S_OK; }
  HRESULT LightEnable(DWORD, BOOL) override { return S_OK; }
  HRESULT SetMaterial(const D3DMATERIAL8*) override { return S_OK; }
  HRESULT SetTexture(DWORD, IDirect3DTexture8*) override { return S_OK; }
  HRESULT Clear(DWORD, const RECT*, DWORD, D3DCOLOR, float, DWORD) override { return S_OK; }
  HRESULT BeginScene() override { return S_OK; }
  HRESULT EndScene() override { return S_OK; }
  HRESULT Present(const RECT*, const RECT*, HWND, const void*) override { return S_OK; }
  HRESULT DrawMeshSubset(ID3DXBaseMesh* mesh, const MeshGeometry& geometry, DWORD attribId) override {
    drawnMesh = mesh;
    drawnFaces = geometry.faceCount;
    drawnAttribute = attribId;
    return S_OK;
  }
  HRESULT CreateFontFromDescription(const FontDescription&, ID3DXFont**) override { return E_FAIL; }
  ~DrawCountingDevice() override = default;

  ID3DXBaseMesh* drawnMesh = nullptr;
  DWORD drawnFaces = 0;
  DWORD drawnAttribute = 0xFFFFFFFFu;
};

// Two triangles of one attribute; only the counts matter to the device.
ID3DXMesh* MakeQuad() {
  auto* mesh = new ID3DXMesh(D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, nullptr);
  const float positions[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  const auto* bytes = reinterpret_cast<const BYTE*>(positions);
  mesh->vertexData.assign(bytes, bytes + sizeof positions);
  mesh->indices = {0, 1, 2, 0, 2, 3};
  mesh->attributes = {0, 0};
  mesh->Changed();
  return mesh;
}

}  // namespace

TEST(DrawSubset, AsksTheMeshDeviceAndFailsWithoutOne) {
  ID3DXMesh* mesh = MakeQuad();
  EXPECT_LT(mesh->DrawSubset(0), 0);
  DrawCountingDevice device;
  mesh->device = &device;
  EXPECT_EQ(mesh->DrawSubset(7), S_OK);
  EXPECT_EQ(device.drawnMesh, mesh);
  EXPECT_EQ(device.drawnAttribute, 7u);
  EXPECT_EQ(device.drawnFaces, 2u);
  mesh->Release();
}
