#include "platform/dinput.h"

#include <cstring>

#include "platform/web/page.h"

namespace {

// The keyboard on the page's key events, which arrive while the browser has its
// turn: a read sees the keys as of that turn.
class PageKeyboard final : public IDirectInputDevice8A {
 public:
  ULONG Release() override {
    delete this;
    return 0;
  }

  HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
    if (acquired) return DIERR_ACQUIRED;
    if (format == nullptr || format->dataSize != c_dfDIKeyboard.dataSize) return DIERR_INVALIDPARAM;
    formatSet = true;
    return S_OK;
  }

  HRESULT SetCooperativeLevel(HWND windowHandle, DWORD flags) override {
    const DWORD sharing = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
    const DWORD focus = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
    if (sharing == 0 || sharing == (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE)) return DIERR_INVALIDPARAM;
    if (focus == 0 || focus == (DISCL_FOREGROUND | DISCL_BACKGROUND)) return DIERR_INVALIDPARAM;
    if (windowHandle == nullptr || windowHandle != CanvasWindow()) return E_INVALIDARG;
    foreground = focus == DISCL_FOREGROUND;
    return S_OK;
  }

  // The page keeps no buffer of key events: reads see the held keys only.
  HRESULT SetProperty(DIPROPERTY /*property*/, const DIPROPHEADER* header) override {
    return header == nullptr ? DIERR_INVALIDPARAM : DIERR_UNSUPPORTED;
  }
  HRESULT GetDeviceData(DWORD /*size*/, DIDEVICEOBJECTDATA* /*data*/, DWORD* count, DWORD /*flags*/) override {
    if (count != nullptr) *count = 0;
    return DIERR_NOTBUFFERED;
  }

  HRESULT Acquire() override {
    if (!formatSet) return DIERR_INVALIDPARAM;
    if (!Reachable()) return DIERR_OTHERAPPHASPRIO;
    if (acquired) return DI_NOEFFECT;
    acquired = true;
    return S_OK;
  }

  HRESULT Unacquire() override {
    if (!acquired) return DI_NOEFFECT;
    acquired = false;
    return S_OK;
  }

  HRESULT GetDeviceState(DWORD size, void* data) override {
    if (data == nullptr || size != c_dfDIKeyboard.dataSize) return DIERR_INVALIDPARAM;
    if (!acquired) return DIERR_NOTACQUIRED;
    if (!Reachable()) {
      acquired = false;  // losing the foreground unacquires a foreground device
      return DIERR_INPUTLOST;
    }
    std::memcpy(data, HeldKeys(), size);
    return S_OK;
  }

 private:
  ~PageKeyboard() override = default;

  // A foreground device reads only while the page has the keyboard.
  bool Reachable() const { return !foreground || PageHasKeyboard(); }

  bool foreground = false;  // DirectInput's default level is background
  bool formatSet = false;
  bool acquired = false;
};

class PageDirectInput final : public IDirectInput8A {
 public:
  ULONG Release() override {
    delete this;
    return 0;
  }

  HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, void* outer) override {
    if (device == nullptr) return DIERR_INVALIDPARAM;
    *device = nullptr;
    if (outer != nullptr) return DIERR_NOINTERFACE;
    if (!IsEqualGUID(guid, GUID_SysKeyboard)) return DIERR_DEVICENOTREG;
    *device = new PageKeyboard();
    return S_OK;
  }
};

}  // namespace

HRESULT DirectInput8Create(HINSTANCE /*instance*/, DWORD version, REFIID iid, void** out, void* outer) {
  if (out == nullptr) return DIERR_INVALIDPARAM;
  *out = nullptr;
  if (version != DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
  if (!IsEqualGUID(iid, IID_IDirectInput8A) || outer != nullptr) return DIERR_NOINTERFACE;
  *out = static_cast<IDirectInput8A*>(new PageDirectInput());
  return S_OK;
}
