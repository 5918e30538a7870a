// D3DXCreateTextureFromFileA: the image decoded on the CPU; the device uploads
// the pixels when the texture is set.
#include "d3dx/image/image_file.h"
#include "platform/d3dx_mesh.h"

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* /*device*/, const char* fileName, IDirect3DTexture8** texture) {
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const HRESULT decoded = DecodeImageFile(fileName, &width, &height, &rgba);
  if (FAILED(decoded)) return decoded;
  *texture = new IDirect3DTexture8(width, height, std::move(rgba));
  return S_OK;
}
