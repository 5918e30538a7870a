#pragma once
// The Direct3D 8 device on an OpenGL 3.3 core or OpenGL ES 3.0 context (gl_api.h),
// as the Direct3D object makes it and the font (font.cpp) draws with it. The font
// depends on the device and not the other way: the device knows its fonts only as
// listeners.
#include <vector>

#include "platform/cpu_resources/transforms.h"
#include "platform/d3d8.h"
#include "platform/d3dx_mesh.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/gl_surface.h"

// What holds GL objects of a device's context: told once, while the context is still
// current, that the device is being released, after which it must not use the device.
class GlDeviceListener {
 public:
  virtual void DeviceReleased() = 0;

 protected:
  ~GlDeviceListener() = default;
};

class GlDevice final : public IDirect3DDevice8 {
 public:
  // Takes over the surface, whose context must be current.
  explicit GlDevice(GlSurface* surface);
  // False when the shaders cannot be built; then only Release is left to call.
  bool Initialise();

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
  // Made in font.cpp, beside the font it makes.
  HRESULT CreateFontFromDescription(const FontDescription& description, ID3DXFont** font) override;

  // What the font needs: the target size in pixels (as of the latest Clear or
  // BeginScene), whether a scene is open, and a way to say it changed GL state.
  int TargetWidth() const { return targetWidth; }
  int TargetHeight() const { return targetHeight; }
  bool InScene() const { return inScene; }
  void ForgetPipelineState() { pipelineDirty = true; }
  // Draws what has been batched so far; the font calls it before it draws with GL itself.
  void FlushDraws();
  // A listener is told when the device is released, unless it is removed before.
  void AddListener(GlDeviceListener* listener);
  void RemoveListener(GlDeviceListener* listener);

  // Copies pixels of the back buffer, top row first, as RGBA bytes.
  HRESULT ReadPixels(int x, int y, int width, int height, BYTE* rgba);

 private:
  ~GlDevice() override;

  struct RenderStates {
    bool lighting = true;
    D3DCOLOR ambient = 0;
    bool alphaBlend = false;
    DWORD sourceBlend = D3DBLEND_ONE;
    DWORD destinationBlend = D3DBLEND_ZERO;
    bool alphaTest = false;
    DWORD alphaReference = 0;
    DWORD alphaFunction = D3DCMP_ALWAYS;
    DWORD cullMode = D3DCULL_CCW;  // counter-clockwise faces are culled
    bool depthTest = true;         // a device with a depth buffer starts with it on
    bool operator==(const RenderStates&) const = default;
  };

  struct Uniforms {
    GLint pixelOffset = -1, lighting = -1, vertexColour = -1;
    GLint materialDiffuse = -1, materialAmbient = -1, materialEmissive = -1, globalAmbient = -1;
    GLint lightEnabled = -1, lightDiffuse = -1, lightAmbient = -1, toLight = -1;
    GLint textured = -1, sampler = -1, alphaTest = -1, alphaPasses = -1, alphaReference = -1;
  };

  void UpdateTargetSize();
  bool PrepareTexture(IDirect3DTexture8* texture);
  bool PrepareMesh(ID3DXBaseMesh* mesh, const MeshGeometry& geometry);
  void ApplyPipelineState();
  void UploadUniforms(bool vertexColour);
  void Track(DeviceResourceSlot* slot);
  void Forget(DeviceResourceSlot* slot);
  static void ReleaseSlot(DeviceResourceSlot* slot);

  GlSurface* surface;
  GLuint program = 0;
  Uniforms uniforms;
  RenderStates states;
  DeviceTransforms transforms;
  D3DMATERIAL8 material{};
  D3DLIGHT8 light{};
  bool lightEnabled = false;
  IDirect3DTexture8* texture = nullptr;  // held with a reference, as Direct3D does
  bool inScene = false;
  int targetWidth = 0, targetHeight = 0;

  // What must be sent to GL before the next draw.
  bool pipelineDirty = true;
  bool materialDirty = true, lightDirty = true, statesDirty = true, targetDirty = true;

  // Consecutive draws of one mesh subset with only the matrices changed between them,
  // drawn by FlushDraws as one instanced draw.
  struct DrawBatch {
    ID3DXBaseMesh* mesh = nullptr;  // null when nothing is batched
    uint64_t revision = 0;
    DWORD attribId = 0;
    std::vector<D3DXATTRIBUTERANGE> ranges;  // the subset's, copied when the batch began
    std::vector<float> instances;            // the matrices of each draw, one after the other
  };
  DrawBatch batch;
  GLuint instanceBuffer = 0;
  int lastVertexColour = -1;

  std::vector<DeviceResourceSlot*> slots;  // every texture and mesh this device uploaded
  std::vector<GlDeviceListener*> listeners;
};
