#pragma once
// The DirectInput 8 keyboard as the game relies on it, the same on every window system
// we put it on (SDL, the browser): its data format, cooperative level, acquisition,
// the snapshot's checks and the buffer of presses. A backend says which windows it
// serves, whether the keyboard is there, which keys are held, and hands each press
// and release to Note.
#include <cstring>
#include <vector>

#include "platform/dinput.h"

class KeyboardDevice : public IDirectInputDevice8A {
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
    if (!Serves(windowHandle)) return E_INVALIDARG;
    window = windowHandle;
    foreground = focus == DISCL_FOREGROUND;
    return S_OK;
  }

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
    if (const HRESULT lost = CheckReachable(); FAILED(lost)) return lost;
    BYTE* keys = static_cast<BYTE*>(data);
    std::memset(keys, 0, size);
    ReadHeldKeys(keys);
    return S_OK;
  }

  HRESULT GetDeviceData(DWORD size, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD flags) override {
    if (count == nullptr || size != sizeof(DIDEVICEOBJECTDATA) || flags != 0) return DIERR_INVALIDPARAM;
    if (events.empty()) return DIERR_NOTBUFFERED;
    if (const HRESULT lost = CheckReachable(); FAILED(lost)) return lost;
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
  void Note(HWND from, BYTE dik, bool down, DWORD milliseconds) {
    if (!acquired || events.empty() || from != window) return;
    if (held == events.size()) {
      overflow = true;  // DirectInput keeps the oldest and drops what comes after
      return;
    }
    events[(first + held) % events.size()] = DIDEVICEOBJECTDATA{dik, down ? 0x80u : 0u, milliseconds, ++sequence, 0};
    ++held;
  }

 protected:
  ~KeyboardDevice() override = default;

  virtual bool Serves(HWND window) const = 0;
  // Whether `window` has the keyboard now.
  virtual bool HasKeyboard(HWND window) const = 0;
  // Sets 0x80 for each held key in `keys`, which comes zeroed.
  virtual void ReadHeldKeys(BYTE* keys) const = 0;

 private:
  static constexpr DWORD kMostBufferedEvents = 1024;

  // A foreground device reads only while its window has the keyboard.
  bool Reachable() const { return !foreground || HasKeyboard(window); }

  // Whether a read may go on; losing the foreground unacquires a foreground device.
  HRESULT CheckReachable() {
    if (!acquired) return DIERR_NOTACQUIRED;
    if (Reachable()) return S_OK;
    acquired = false;
    return DIERR_INPUTLOST;
  }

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
