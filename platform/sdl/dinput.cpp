/*
 * Serves the keyboard through the DirectInput interfaces on top of SDL. DirectInput8Create hands
 * out an SdlDirectInput, whose CreateDevice makes an SdlKeyboard and enters it in liveKeyboards.
 * Key events from the window pump reach NoteKeyEvent, which passes them to each keyboard in that
 * table, while held keys are read straight from SDL. A keyboard holds SDL's video from its
 * creation until its destructor.
 */
#include "platform/dinput.h"

#include <array>

#include "platform/keyboard/keyboard_device.h"
#include "platform/sdl/keymap.h"
#include "platform/sdl/window_impl.h"

namespace {

constexpr int kMostKeyboards = 4;
class SdlKeyboard;
// Null marks a free slot; a keyboard's destructor clears its own, so NoteKeyEvent does not call a
// dead one.
std::array<SdlKeyboard*, kMostKeyboards> liveKeyboards{};

// The keyboard on SDL's key state. SDL updates that state while the window
// system's events are pumped (PeekMessageA), so a read sees the keys as of the
// latest pump; the same pump hands each press and release to the buffer.
class SdlKeyboard final : public KeyboardDevice {
 private:
  ~SdlKeyboard() override {
    for (SdlKeyboard*& live : liveKeyboards)
      if (live == this) live = nullptr;
    ReleaseVideo();
  }
  friend class SdlDirectInput;
  SdlKeyboard() = default;

  bool Serves(HWND window) const override { return SdlWindowOf(window) != nullptr; }
  bool HasKeyboard(HWND window) const override { return WindowHasKeyboardFocus(window); }

  // Sets only the keys that are down and leaves the rest alone, so the buffer must come in zeroed.
  void ReadHeldKeys(BYTE* keys) const override {
    int count = 0;
    const Uint8* down = SDL_GetKeyboardState(&count);
    for (int scancode = 0; scancode < count; ++scancode) {
      const BYTE dik = DikFromScancode(scancode);
      if (down[scancode] && dik != 0) keys[dik] = 0x80;
    }
  }
};

class SdlDirectInput final : public IDirectInput8A {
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
    if (!AcquireVideo()) return DIERR_DEVICENOTREG;  // no window system, no keyboard
    SdlKeyboard** slot = nullptr;
    for (SdlKeyboard*& live : liveKeyboards)
      if (live == nullptr && slot == nullptr) slot = &live;
    // With all four slots taken, the video acquired above is given back here, as no keyboard will
    // exist to release it.
    if (slot == nullptr) {
      ReleaseVideo();
      return DIERR_DEVICENOTREG;
    }
    *slot = new SdlKeyboard();
    *device = *slot;
    return S_OK;
  }
};

}  // namespace

void NoteKeyEvent(HWND window, BYTE dik, bool down, Uint32 milliseconds) {
  for (SdlKeyboard* live : liveKeyboards)
    if (live != nullptr) live->Note(window, dik, down, milliseconds);
}

HRESULT DirectInput8Create(HINSTANCE /*instance*/, DWORD version, REFIID iid, void** out, void* outer) {
  if (out == nullptr) return DIERR_INVALIDPARAM;
  *out = nullptr;
  if (version != DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
  if (!IsEqualGUID(iid, IID_IDirectInput8A) || outer != nullptr) return DIERR_NOINTERFACE;
  *out = static_cast<IDirectInput8A*>(new SdlDirectInput());
  return S_OK;
}
