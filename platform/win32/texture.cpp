// D3DXCreateTextureFromFileA: the image decoded on the CPU, then copied into a
// texture of the system's device (A8R8G8B8, one level: the device samples
// without mipmaps, as it does by default).
#include "d3dx/image/image_file.h"
#include "platform/d3dx_mesh.h"

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* device, const char* fileName, IDirect3DTexture8** texture) {
  if (texture == nullptr || device == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const HRESULT decoded = DecodeImageFile(fileName, &width, &height, &rgba);
  if (FAILED(decoded)) return decoded;

  IDirect3DTexture8* made = nullptr;
  HRESULT result = device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made);
  if (FAILED(result)) return result;
  D3DLOCKED_RECT locked{};
  result = made->LockRect(0, &locked, nullptr, 0);
  if (FAILED(result)) {
    made->Release();
    return result;
  }
  // A8R8G8B8 is B, G, R, A in memory.
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* from = rgba.data() + size_t{y} * width * 4;
    auto* to = static_cast<uint8_t*>(locked.pBits) + size_t{y} * static_cast<size_t>(locked.Pitch);
    for (uint32_t x = 0; x < width; ++x, from += 4, to += 4) {
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      to[3] = from[3];
    }
  }
  made->UnlockRect(0);
  *texture = made;
  return S_OK;
}
