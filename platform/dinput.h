#pragma once
// DirectInput 8 for the system keyboard, on SDL's keyboard state (sdl/dinput.cpp).
// The device state is 256 bytes indexed by DIK scan code; 0x80 means down.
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

struct GUID {
  uint32_t data1;
  uint16_t data2, data3;
  uint8_t data4[8];
};
using REFGUID = const GUID&;
using REFIID = const GUID&;
extern const GUID GUID_SysKeyboard;
extern const GUID IID_IDirectInput8A;

struct DIDATAFORMAT {
  DWORD size;
  DWORD dataSize;  // bytes of device state
};
extern const DIDATAFORMAT c_dfDIKeyboard;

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

// DIK scan codes used by the player controls; sdl/dinput.cpp maps every key.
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
