#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/d3d8.h"
#include "platform/gl/device.h"
#include "platform/sdl/window_impl.h"

namespace {

D3DFORMAT FormatOfPixels(Uint32 pixelFormat) {
  switch (SDL_BITSPERPIXEL(pixelFormat)) {
    case 15:
    case 16:
      return D3DFMT_R5G6B5;
    case 24:
    case 32:
      return D3DFMT_X8R8G8B8;
    default:
      return D3DFMT_UNKNOWN;
  }
}

// Full screen: switch the display to the back buffer's size, as Direct3D does. A
// display without a mode of that size (a virtual screen has only its own) keeps
// its mode, and the window becomes a borderless one of the back buffer's size in
// the display's top-left corner, so that the picture still fills it.
void EnterFullScreen(SDL_Window* window, const D3DPRESENT_PARAMETERS& parameters) {
  const int display = SDL_GetWindowDisplayIndex(window);
  SDL_DisplayMode mode{};
  mode.w = static_cast<int>(parameters.BackBufferWidth);
  mode.h = static_cast<int>(parameters.BackBufferHeight);
  mode.refresh_rate = static_cast<int>(parameters.FullScreen_RefreshRateInHz);
  mode.format = parameters.BackBufferFormat == D3DFMT_R5G6B5 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
  SDL_DisplayMode closest{};
  if (SDL_GetClosestDisplayMode(display, &mode, &closest) != nullptr && closest.w == mode.w && closest.h == mode.h) {
    SDL_SetWindowDisplayMode(window, &closest);
    SDL_SetWindowSize(window, mode.w, mode.h);
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
    return;
  }
  SDL_Rect bounds{};
  SDL_GetDisplayBounds(display, &bounds);
  SDL_SetWindowBordered(window, SDL_FALSE);
  SDL_SetWindowSize(window, mode.w, mode.h);
  SDL_SetWindowPosition(window, bounds.x, bounds.y);
  SDL_RaiseWindow(window);
}

class SdlDirect3D final : public IDirect3D8 {
 public:
  ULONG Release() override {
    delete this;
    return 0;
  }

  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    if (mode == nullptr || static_cast<int>(adapter) >= SDL_GetNumVideoDisplays()) return D3DERR_INVALIDCALL;
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(static_cast<int>(adapter), &desktop) != 0) return D3DERR_NOTAVAILABLE;
    mode->Width = static_cast<UINT>(desktop.w);
    mode->Height = static_cast<UINT>(desktop.h);
    mode->RefreshRate = static_cast<UINT>(desktop.refresh_rate);
    mode->Format = FormatOfPixels(desktop.format);
    return S_OK;
  }

  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override {
    if (device == nullptr) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (parameters == nullptr || type != D3DDEVTYPE_HAL || static_cast<int>(adapter) >= SDL_GetNumVideoDisplays()) {
      return D3DERR_INVALIDCALL;
    }
    // Exactly one kind of vertex processing must be asked for.
    const DWORD processing =
        behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING);
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING) {
      return D3DERR_INVALIDCALL;
    }
    SDL_Window* window = SdlWindowOf(parameters->hDeviceWindow != nullptr ? parameters->hDeviceWindow : focusWindow);
    if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) return D3DERR_INVALIDCALL;
    if (!parameters->Windowed) EnterFullScreen(window, *parameters);

    SetGlContextAttributes(parameters->BackBufferFormat == D3DFMT_R5G6B5, parameters->EnableAutoDepthStencil);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) return D3DERR_NOTAVAILABLE;
    if (SDL_GL_MakeCurrent(window, context) != 0 || epoxy_gl_version() < 33 || !epoxy_is_desktop_gl()) {
      SDL_GL_DeleteContext(context);
      return D3DERR_NOTAVAILABLE;
    }
    // A window presents at once; full screen waits for the display, as Direct3D's default interval does.
    SDL_GL_SetSwapInterval(parameters->Windowed ? 0 : 1);
    if (!AcquireVideo()) {  // the device holds the window system for as long as it lives
      SDL_GL_DeleteContext(context);
      return D3DERR_NOTAVAILABLE;
    }
    auto* made = new GlDevice(MakeGlSurface(window, context));
    if (!made->Initialise()) {
      made->Release();
      return D3DERR_NOTAVAILABLE;
    }
    *device = made;
    return S_OK;
  }

 private:
  ~SdlDirect3D() override { ReleaseVideo(); }
};

}  // namespace

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  if (!AcquireVideo()) return nullptr;
  return new SdlDirect3D();
}
