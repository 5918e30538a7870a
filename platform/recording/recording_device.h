#pragma once
// A device that draws nothing and keeps a log of every call made on it, in
// order, with the state in effect at each draw. Unit tests of the drawing read
// the log; the real device is the GL one.
#include <memory>
#include <vector>

#include "platform/cpu_resources/transforms.h"
#include "platform/d3d8.h"
#include "platform/d3dx_font.h"
#include "platform/d3dx_mesh.h"

enum class DeviceCall {
  Release,
  SetRenderState,
  SetTransform,
  SetLight,
  LightEnable,
  SetMaterial,
  SetTexture,
  Clear,
  BeginScene,
  EndScene,
  Present,
  DrawSubset,
  CreateFont,
  DrawText,  // made on a RecordingFont of this device
};

constexpr int kRecordedTextSize = 128;

struct RecordedCall {
  DeviceCall kind = DeviceCall::Release;
  // SetRenderState: state and value. SetTransform: state and matrix. SetLight,
  // LightEnable: the index as state, enable as value. SetTexture: the stage as
  // state. Clear: flags as value. DrawSubset: the attribute as value.
  DWORD state = 0;
  DWORD value = 0;
  Mat4 matrix;
  D3DLIGHT8 light{};
  D3DMATERIAL8 material{};               // SetMaterial's, or the one in effect at a draw
  IDirect3DTexture8* texture = nullptr;  // SetTexture's, or stage 0's at a draw
  D3DCOLOR color = 0;                    // Clear, DrawText
  float z = 0.0f;                        // Clear
  DWORD stencil = 0;                     // Clear

  // DrawSubset: the mesh, the faces of the attribute at the mesh's current detail,
  // and the world matrix and lighting in effect.
  ID3DXBaseMesh* mesh = nullptr;
  DWORD faces = 0;
  BOOL lighting = FALSE;

  // DrawText: the text (cut to fit), count, rectangle and format flags.
  char text[kRecordedTextSize] = {};
  int count = 0;
  RECT rect{};
  DWORD format = 0;
  bool insideScene = false;  // between BeginScene and EndScene when made
};

class RecordingDevice;

class RecordingFont : public ID3DXFont {
 public:
  RecordingFont(RecordingDevice* device, const FontDescription& description)
      : device(device), description(description) {}
  ~RecordingFont() override = default;

  ULONG Release() override;
  int DrawTextA(const char* text, int count, RECT* rect, DWORD format, D3DCOLOR color) override;

  RecordingDevice* const device;
  const FontDescription description;
  int releases = 0;
};

class RecordingDevice : public IDirect3DDevice8 {
 public:
  // Reserves room for this many calls so that recording itself does not allocate.
  explicit RecordingDevice(size_t reserve = 4096);
  ~RecordingDevice() override = default;

  ULONG Release() override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT SetMaterial(const D3DMATERIAL8* material) override;
  HRESULT SetTexture(DWORD stage, IDirect3DTexture8* texture) override;
  HRESULT Clear(DWORD rectCount, const RECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Present(const RECT* source, const RECT* dest, HWND overrideWindow, const void* dirtyRegion) override;
  HRESULT DrawMeshSubset(ID3DXBaseMesh* mesh, const MeshGeometry& geometry, DWORD attribId) override;
  HRESULT CreateFontFromDescription(const FontDescription& description, ID3DXFont** font) override;

  // The calls of one kind, in order.
  std::vector<const RecordedCall*> Calls(DeviceCall kind) const;
  // Forgets the log; the state in effect is kept.
  void ClearLog() { calls.clear(); }

  std::vector<RecordedCall> calls;
  std::vector<std::unique_ptr<RecordingFont>> fonts;  // made by CreateFontFromDescription

  // The state in effect.
  DeviceTransforms transforms;
  BOOL lighting = TRUE;  // Direct3D's default
  D3DMATERIAL8 material{};
  IDirect3DTexture8* texture = nullptr;
  bool insideScene = false;

 private:
  friend class RecordingFont;
  RecordedCall& Record(DeviceCall kind);
};
