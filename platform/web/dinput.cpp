#include "platform/dinput.h"

#include <cstring>

#include "platform/keyboard/keyboard_device.h"
#include "platform/web/page.h"

namespace {

class PageKeyboard;
PageKeyboard* livePageKeyboard = nullptr;  // the one whose buffer takes the page's keys

// The keyboard on the page's key events, which arrive while the browser has its
// turn: a read sees the keys as of that turn, and the buffer each press and release.
class PageKeyboard final : public KeyboardDevice {
 public:
  PageKeyboard() {
    if (livePageKeyboard == nullptr) livePageKeyboard = this;
  }

 private:
  ~PageKeyboard() override {
    if (livePageKeyboard == this) livePageKeyboard = nullptr;
  }

  bool Serves(HWND window) const override { return window != nullptr && window == CanvasWindow(); }
  bool HasKeyboard(HWND) const override { return PageHasKeyboard(); }
  void ReadHeldKeys(BYTE* keys) const override { std::memcpy(keys, HeldKeys(), 256); }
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

void NotePageKey(BYTE dik, bool down, DWORD milliseconds) {
  if (livePageKeyboard != nullptr) livePageKeyboard->Note(CanvasWindow(), dik, down, milliseconds);
}

HRESULT DirectInput8Create(HINSTANCE /*instance*/, DWORD version, REFIID iid, void** out, void* outer) {
  if (out == nullptr) return DIERR_INVALIDPARAM;
  *out = nullptr;
  if (version != DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
  if (!IsEqualGUID(iid, IID_IDirectInput8A) || outer != nullptr) return DIERR_NOINTERFACE;
  *out = static_cast<IDirectInput8A*>(new PageDirectInput());
  return S_OK;
}
