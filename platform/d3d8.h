#pragma once
// The Direct3D 8 objects drovik draws with. IDirect3DDevice8 is an interface with
// two implementations: the OpenGL 3.3 device (gl/device.cpp, also on the browser's
// WebGL 2) and the recording device for unit tests (recording/recording_device.h).
// Results follow HRESULT rules: negative is failure.
#include <cstdint>
#include <vector>

#include "platform/d3d_types.h"
#include "platform/d3dx_math.h"
#include "platform/win32.h"

class ID3DXBaseMesh;
struct MeshGeometry;
struct FontDescription;
class ID3DXFont;

struct D3DDISPLAYMODE {
  UINT Width;
  UINT Height;
  UINT RefreshRate;
  D3DFORMAT Format;
};

struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth;
  UINT BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  D3DSWAPEFFECT SwapEffect;
  HWND hDeviceWindow;
  BOOL Windowed;
  BOOL EnableAutoDepthStencil;
  D3DFORMAT AutoDepthStencilFormat;
  DWORD Flags;
  UINT FullScreen_RefreshRateInHz;
  UINT FullScreen_PresentationInterval;
};

// Handles a device keeps for a CPU-side resource it has uploaded (GL names, say).
// The CPU object owns the slot; the device that filled it frees what it names
// through `release` when the CPU object goes away first.
struct DeviceResourceSlot {
  void* owner = nullptr;  // the device that filled the slot
  uint32_t handles[4] = {};
  uint64_t revision = ~uint64_t{0};  // the CPU data revision last uploaded
  void (*release)(DeviceResourceSlot*) = nullptr;
  ~DeviceResourceSlot() {
    if (release) release(this);
  }
};

// A decoded image: RGBA bytes, rows top to bottom. The device uploads it the
// first time it is set on a stage.
class IDirect3DTexture8 {
 public:
  IDirect3DTexture8(UINT width, UINT height, std::vector<BYTE> rgba)
      : width(width), height(height), rgba(std::move(rgba)) {}
  ULONG AddRef() { return ++refs; }
  ULONG Release() {
    const ULONG left = --refs;
    if (left == 0) delete this;
    return left;
  }

  const UINT width;
  const UINT height;
  const std::vector<BYTE> rgba;  // width * height * 4
  DeviceResourceSlot deviceSlot;

 private:
  ~IDirect3DTexture8() = default;
  ULONG refs = 1;
};

// A view of a mesh's vertex data; Lock hands out a pointer into the mesh itself.
class IDirect3DVertexBuffer8 {
 public:
  explicit IDirect3DVertexBuffer8(ID3DXBaseMesh* mesh);
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags);
  HRESULT Unlock();
  ULONG Release();

 private:
  ~IDirect3DVertexBuffer8();
  ID3DXBaseMesh* mesh;
  bool locked = false;
};

class IDirect3DDevice8 {
 public:
  virtual ULONG Release() = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT SetLight(DWORD index, const D3DLIGHT8* light) = 0;
  virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
  virtual HRESULT SetMaterial(const D3DMATERIAL8* material) = 0;
  virtual HRESULT SetTexture(DWORD stage, IDirect3DTexture8* texture) = 0;
  virtual HRESULT Clear(DWORD rectCount, const RECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  virtual HRESULT Present(const RECT* source, const RECT* dest, HWND overrideWindow, const void* dirtyRegion) = 0;

  // What ID3DXBaseMesh::DrawSubset asks of its device: the faces of one attribute.
  virtual HRESULT DrawMeshSubset(ID3DXBaseMesh* mesh, const MeshGeometry& geometry, DWORD attribId) = 0;
  // What D3DXCreateFont asks of its device: a font that draws with this device.
  virtual HRESULT CreateFontFromDescription(const FontDescription& description, ID3DXFont** font) = 0;

 protected:
  virtual ~IDirect3DDevice8() = default;
};

class IDirect3D8 {
 public:
  virtual ULONG Release() = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) = 0;

 protected:
  virtual ~IDirect3D8() = default;
};

// Brings up SDL's video subsystem; null when there is no display to be had.
IDirect3D8* Direct3DCreate8(UINT sdkVersion);
