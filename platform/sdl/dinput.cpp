#include "platform/dinput.h"

#include <array>
#include <cstring>
#include <vector>

#include "platform/sdl/keymap.h"
#include "platform/sdl/window_impl.h"

namespace {

constexpr DWORD kMostBufferedEvents = 1024;
constexpr int kMostKeyboards = 4;
class SdlKeyboard;
std::array<SdlKeyboard*, kMostKeyboards> liveKeyboards{};

// The keyboard on SDL's key state. SDL updates that state while the window
// system's events are pumped (PeekMessageA), so a read sees the keys as of the
// latest pump; the same pump hands each press and release to the buffer.
class SdlKeyboard final : public IDirectInputDevice8A {
 public:
  HRESULT SetProperty(DIPROPERTY property, const DIPROPHEADER* header) override {
    if (header == nullptr || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
    if (property != DIPROP_BUFFERSIZE || header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE)
      return DIERR_INVALIDPARAM;
    if (acquired) return DIERR_ACQUIRED;
    // Made here, at start-up, so that no read allocates.
    const DWORD size = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
    events.assign(size < kMostBufferedEvents ? size : kMostBufferedEvents, DIDEVICEOBJECTDATA{});
    first = held = 0;
    return S_OK;
  }

  HRESULT GetDeviceData(DWORD size, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD flags) override {
    if (count == nullptr || size != sizeof(DIDEVICEOBJECTDATA) || flags != 0) return DIERR_INVALIDPARAM;
    if (events.empty()) return DIERR_NOTBUFFERED;
    if (!acquired) return DIERR_NOTACQUIRED;
    if (!Reachable()) {
      acquired = false;
      return DIERR_INPUTLOST;
    }
    DWORD taken = 0;
    while (taken < *count && held > 0) {
      if (data != nullptr) data[taken] = events[first];
      first = (first + 1) % events.size();
      --held;
      ++taken;
    }
    *count = taken;
    const bool overflowed = overflow;
    overflow = false;
    return overflowed ? DI_BUFFEROVERFLOW : S_OK;
  }

  // A press or release of the window system; kept while acquired for the device's window.
  void Note(HWND from, BYTE dik, bool down, Uint32 milliseconds) {
    if (!acquired || events.empty() || from != window) return;
    if (held == events.size()) {
      overflow = true;  // DirectInput keeps the oldest and drops what comes after
      return;
    }
    events[(first + held) % events.size()] = DIDEVICEOBJECTDATA{dik, down ? 0x80u : 0u, milliseconds, ++sequence, 0};
    ++held;
  }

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
    if (SdlWindowOf(windowHandle) == nullptr) return E_INVALIDARG;
    window = windowHandle;
    foreground = focus == DISCL_FOREGROUND;
    return S_OK;
  }

  HRESULT Acquire() override {
    if (!formatSet) return DIERR_INVALIDPARAM;
    if (!Reachable()) return DIERR_OTHERAPPHASPRIO;
    if (acquired) return DI_NOEFFECT;
    acquired = true;
    first = held = 0;  // the buffer starts with the acquisition
    overflow = false;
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
    BYTE* keys = static_cast<BYTE*>(data);
    std::memset(keys, 0, size);
    int count = 0;
    const Uint8* down = SDL_GetKeyboardState(&count);
    for (int scancode = 0; scancode < count; ++scancode) {
      const BYTE dik = DikFromScancode(scancode);
      if (down[scancode] && dik != 0) keys[dik] = 0x80;
    }
    return S_OK;
  }

 private:
  ~SdlKeyboard() override {
    for (SdlKeyboard*& live : liveKeyboards)
      if (live == this) live = nullptr;
    ReleaseVideo();
  }
  friend class SdlDirectInput;
  SdlKeyboard() = default;

  // A foreground device reads only while its window has the keyboard.
  bool Reachable() const { return !foreground || WindowHasKeyboardFocus(window); }

  HWND window = nullptr;
  bool foreground = false;  // DirectInput's default level is background
  bool formatSet = false;
  bool acquired = false;
  std::vector<DIDEVICEOBJECTDATA> events;  // a ring of `held` events from `first`; empty: no buffer
  size_t first = 0;
  size_t held = 0;
  bool overflow = false;
  DWORD sequence = 0;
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
