// D3DXCreateTextureFromFileA: the file found by its Windows-style name and
// decoded on the CPU; the device uploads the pixels when the texture is set.
#include "platform/d3dx_mesh.h"
#include "platform/image/decode.h"
#include "platform/image/file_names.h"

namespace {

constexpr size_t kMaxImageFileBytes = size_t{256} << 20;

}  // namespace

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* /*device*/, const char* fileName, IDirect3DTexture8** texture) {
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  const std::string path = ResolveFileName(fileName);
  if (path.empty()) return D3DERR_NOTAVAILABLE;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, kMaxImageFileBytes, &bytes)) return D3DERR_NOTAVAILABLE;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  if (!DecodeImage(bytes.data(), bytes.size(), &width, &height, &rgba)) return D3DXERR_INVALIDDATA;
  *texture = new IDirect3DTexture8(width, height, std::move(rgba));
  return S_OK;
}
