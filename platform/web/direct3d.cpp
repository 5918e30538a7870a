/*
 * Puts a Direct3D 8 front on the page's WebGL 2 canvas. Direct3DCreate8 hands out a factory whose
 * CreateDevice checks the request, makes a context on the canvas current and wraps it in a
 * GlSurface for a new GlDevice. The free functions then measure, present and release that surface.
 * The canvas window must exist before CreateDevice is called, since another target is refused.
 */
#include <emscripten/html5.h>

#include "platform/d3d8.h"
#include "platform/gl/device.h"
#include "platform/gl/gl_surface.h"
#include "platform/web/page.h"

struct GlSurface {
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context;
};

void GlSurfaceSize(const GlSurface* surface, int* width, int* height) {
  emscripten_webgl_get_drawing_buffer_size(surface->context, width, height);
}

// The browser shows the frame when the page's turn comes, so presenting is giving it.
void PresentGlSurface(GlSurface* /*surface*/) { WaitForNextFrame(); }

void ReleaseGlSurface(GlSurface* surface) {
  // Unbinds first, so that no destroyed context is left current.
  emscripten_webgl_make_context_current(0);
  emscripten_webgl_destroy_context(surface->context);
  delete surface;
}

namespace {

class WebDirect3D final : public IDirect3D8 {
 public:
  // There is no reference count: the first call deletes the object, and the pointer is dead
  // afterwards.
  ULONG Release() override {
    delete this;
    return 0;
  }

  // The screen the page is shown on, in CSS pixels.
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    if (mode == nullptr || adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
    int width = 0, height = 0;
    emscripten_get_screen_size(&width, &height);
    // Each side falls back on its own: a reported 0 x 900 becomes 640 x 900.
    mode->Width = static_cast<UINT>(width > 0 ? width : 640);
    mode->Height = static_cast<UINT>(height > 0 ? height : 480);
    mode->RefreshRate = 60;
    mode->Format = D3DFMT_X8R8G8B8;
    return S_OK;
  }

  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override {
    if (device == nullptr) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (parameters == nullptr || type != D3DDEVTYPE_HAL || adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
    // Exactly one kind of vertex processing must be asked for.
    const DWORD processing =
        behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING);
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING) {
      return D3DERR_INVALIDCALL;
    }
    const HWND window = parameters->hDeviceWindow != nullptr ? parameters->hDeviceWindow : focusWindow;
    // The null test is needed because CanvasWindow() is itself null without a live window, and two
    // nulls would compare equal.
    if (window == nullptr || window != CanvasWindow()) return D3DERR_INVALIDCALL;

    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;  // WebGL 2 is OpenGL ES 3.0
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    // The depth buffer is fixed when the context is made, so the caller's wish has to be read
    // here.
    attributes.depth = parameters->EnableAutoDepthStencil ? EM_TRUE : EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvasSelector, &attributes);
    if (context <= 0) return D3DERR_NOTAVAILABLE;  // no WebGL 2 in this browser
    // The context has no owner yet, so this failure path must destroy it itself.
    if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
      emscripten_webgl_destroy_context(context);
      return D3DERR_NOTAVAILABLE;
    }
    if (!parameters->Windowed) AskForFullScreen();
    auto* made = new GlDevice(new GlSurface{context});
    // From here the surface is in the device's hands, so a failure releases the device and leaves
    // the context alone.
    if (!made->Initialise()) {
      made->Release();
      return D3DERR_NOTAVAILABLE;
    }
    *device = made;
    return S_OK;
  }

 private:
  ~WebDirect3D() override = default;
};

}  // namespace

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  return new WebDirect3D();
}
