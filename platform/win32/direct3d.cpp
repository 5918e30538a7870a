// Direct3DCreate8 of the system's d3d8.dll. The cross compiler ships d3d8.h but
// no import library, so the library is loaded when the game first asks for it.
#include "platform/d3d8.h"

namespace {

using CreateFunction = IDirect3D8*(WINAPI*)(UINT);

CreateFunction SystemDirect3DCreate8() {
  static const CreateFunction create = [] {
    HMODULE library = LoadLibraryA("d3d8.dll");  // kept for the whole run: the device lives in it
    if (library == nullptr) return CreateFunction{};
    FARPROC address = GetProcAddress(library, "Direct3DCreate8");
    return reinterpret_cast<CreateFunction>(reinterpret_cast<void*>(address));
  }();
  return create;
}

}  // namespace

IDirect3D8* WINAPI Direct3DCreate8(UINT sdkVersion) {
  const CreateFunction create = SystemDirect3DCreate8();
  return create != nullptr ? create(sdkVersion) : nullptr;
}
