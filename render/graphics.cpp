#include "render/graphics.h"

#include "platform/d3dx_math.h"
#include "world/game_state.h"

namespace {

constexpr float kFieldOfView = 0.785398185f;  // pi / 4 in single precision
constexpr float kAspect = 1.3333f;            // as written, not 4 / 3
constexpr float kNearPlane = 1.0f;
constexpr float kFarPlane = 100000.0f;
constexpr D3DCOLOR kAmbientGrey = 0x00808080;

int Fail(const char* text) {
  MessageBoxA(nullptr, text, "D3D Error", MB_OK);
  return 0;
}

D3DLIGHT8 WhiteDirectionalLight() {
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  light.Specular = {0.5f, 0.5f, 0.5f, 0.0f};
  light.Direction = {-1.0f, -1.0f, -1.0f};
  return light;
}

}  // namespace

int CreateGraphics(HWND window, int fullScreen) {
  // The Direct3D object.
  Render.Direct3DObject = Direct3DCreate8(D3D_SDK_VERSION);
  if (Render.Direct3DObject == nullptr) return Fail("Could not create D3D object");

  // The display mode: fixed in full screen, the desktop's in a window.
  D3DDISPLAYMODE mode{};
  if (fullScreen != 0) {
    mode = {1024, 768, 0, D3DFMT_R5G6B5};
  } else if (FAILED(Render.Direct3DObject->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
    Fail("Could not get Adapter Display Mode");
    ReleaseGraphics();
    return 0;
  }

  // Presentation: the mode's back buffer with a 16-bit depth buffer, discarded on present.
  D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferWidth = mode.Width;
  parameters.BackBufferHeight = mode.Height;
  parameters.BackBufferFormat = mode.Format;
  parameters.BackBufferCount = 0;
  parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.hDeviceWindow = nullptr;
  parameters.Windowed = fullScreen == 0 ? TRUE : FALSE;
  parameters.EnableAutoDepthStencil = TRUE;
  parameters.AutoDepthStencilFormat = D3DFMT_D16;
  parameters.Flags = 0;
  parameters.FullScreen_RefreshRateInHz = 0;
  parameters.FullScreen_PresentationInterval = 0;

  // The device, with the vertex processing the settings ask for.
  if (FAILED(Render.Direct3DObject->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, Settings.BehaviorFlags,
                                                 &parameters, &Render.Device))) {
    Render.Device = nullptr;
    Fail("Could not create 3D device");
    ReleaseGraphics();
    return 0;
  }

  // Every drawn pixel with alpha below 32 is dropped, the rest blended by its alpha.
  Render.Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  Render.Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  Render.Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  Render.Device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  Render.Device->SetRenderState(D3DRS_ALPHAREF, 32);
  Render.Device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);

  // The projection, set once for the whole run.
  Mat4 projection;
  D3DXMatrixPerspectiveFovLH(&projection, kFieldOfView, kAspect, kNearPlane, kFarPlane);
  Render.Device->SetTransform(D3DTS_PROJECTION, &projection);

  // The HUD font, 12 pixels high and bold; without one the HUD is simply not drawn.
  Render.HudGdiFont = CreateFontA(12, 8, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Verdana");
  if (FAILED(D3DXCreateFont(Render.Device, Render.HudGdiFont, &Render.HudFont))) Render.HudFont = nullptr;

  // Light 0: a white directional light along (-1, -1, -1).
  const D3DLIGHT8 light = WhiteDirectionalLight();
  Render.Device->SetLight(0, &light);
  Render.Device->LightEnable(0, TRUE);

  // Lighting on, grey ambient.
  Render.Device->SetRenderState(D3DRS_LIGHTING, TRUE);
  Render.Device->SetRenderState(D3DRS_AMBIENT, kAmbientGrey);
  return 1;
}

void ReleaseGraphics() {
  // The font draws with the device, so it goes first.
  if (Render.HudFont != nullptr) {
    Render.HudFont->Release();
    Render.HudFont = nullptr;
  }
  if (Render.HudGdiFont != nullptr) {
    DeleteObject(Render.HudGdiFont);
    Render.HudGdiFont = nullptr;
  }
  if (Render.Device != nullptr) {
    Render.Device->Release();
    Render.Device = nullptr;
  }
  if (Render.Direct3DObject != nullptr) {
    Render.Direct3DObject->Release();
    Render.Direct3DObject = nullptr;
  }
}
