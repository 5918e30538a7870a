#pragma once
// DirectInput 8 for the system keyboard: on SDL's keyboard state (sdl/dinput.cpp),
// and on the page's key events (web/dinput.cpp).
// The device state is 256 bytes indexed by DIK scan code; 0x80 means down.
#include <cstring>

#include "platform/d3d_types.h"
#include "platform/win32.h"

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;
constexpr DWORD DISCL_EXCLUSIVE = 0x1;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x2;
constexpr DWORD DISCL_FOREGROUND = 0x4;
constexpr DWORD DISCL_BACKGROUND = 0x8;
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
constexpr HRESULT DIERR_NOTBUFFERED = static_cast<HRESULT>(0x80040207u);
constexpr HRESULT DI_BUFFEROVERFLOW = 1;  // S_FALSE: events came after the buffer was full
constexpr HRESULT DI_NOEFFECT = 1;        // S_FALSE: nothing to do
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = static_cast<HRESULT>(0x8007047Eu);
constexpr HRESULT DIERR_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AAu);
constexpr HRESULT DIERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);  // E_NOTIMPL

struct GUID {
  uint32_t data1;
  uint16_t data2, data3;
  uint8_t data4[8];
};
using REFGUID = const GUID&;
using REFIID = const GUID&;
inline constexpr GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr GUID IID_IDirectInput8A = {
    0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

struct DIDATAFORMAT {
  DWORD size;
  DWORD dataSize;  // bytes of device state
};
inline constexpr DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 256};

// Buffered data: a device given a buffer size keeps each key's presses and releases
// until GetDeviceData takes them, so that one between two reads is not lost.
// DirectInput names its properties by small numbers where a GUID would go.
enum DIPROPERTY : uintptr_t { DIPROP_BUFFERSIZE = 1 };
constexpr DWORD DIPH_DEVICE = 0;
struct DIPROPHEADER {
  DWORD dwSize;
  DWORD dwHeaderSize;
  DWORD dwObj;
  DWORD dwHow;
};
struct DIPROPDWORD {
  DIPROPHEADER diph;
  DWORD dwData;
};
struct DIDEVICEOBJECTDATA {
  DWORD dwOfs;   // the key's DIK scan code
  DWORD dwData;  // 0x80 pressed, 0 released
  DWORD dwTimeStamp;
  DWORD dwSequence;
  uintptr_t uAppData;
};

class IDirectInputDevice8A {
 public:
  virtual ULONG Release() = 0;
  virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT SetProperty(DIPROPERTY property, const DIPROPHEADER* header) = 0;
  virtual HRESULT Acquire() = 0;
  virtual HRESULT Unacquire() = 0;
  virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;
  // Takes up to *count events, oldest first, into data (entries of `size` bytes);
  // *count becomes the number taken.
  virtual HRESULT GetDeviceData(DWORD size, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD flags) = 0;

 protected:
  virtual ~IDirectInputDevice8A() = default;
};

class IDirectInput8A {
 public:
  virtual ULONG Release() = 0;
  virtual HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, void* outer) = 0;

 protected:
  virtual ~IDirectInput8A() = default;
};

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID iid, void** out, void* outer);

// DIK scan codes used by the player controls; sdl/keymap.cpp and web/keymap.cpp map
// every key.
constexpr BYTE DIK_ESCAPE = 0x01;
constexpr BYTE DIK_TAB = 0x0F;
constexpr BYTE DIK_W = 0x11;
constexpr BYTE DIK_T = 0x14;
constexpr BYTE DIK_LCONTROL = 0x1D;
constexpr BYTE DIK_A = 0x1E;
constexpr BYTE DIK_S = 0x1F;
constexpr BYTE DIK_D = 0x20;
constexpr BYTE DIK_K = 0x25;
constexpr BYTE DIK_LSHIFT = 0x2A;
constexpr BYTE DIK_M = 0x32;
