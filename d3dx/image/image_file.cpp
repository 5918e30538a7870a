/*
 * Chains lookup, capped read and decoding, stopping at the first failure; an empty file still
 * reaches the decoder.
 */
#include "d3dx/image/image_file.h"

#include "d3dx/image/decode.h"
#include "d3dx/image/file_names.h"

namespace {

// 256 * 2^20 = 268435456 bytes; a file of exactly this size is still read.
constexpr size_t kMaxImageFileBytes = size_t{256} << 20;

}  // namespace

HRESULT DecodeImageFile(const char* fileName, uint32_t* width, uint32_t* height, std::vector<uint8_t>* rgba) {
  const std::string path = ResolveFileName(fileName);
  if (path.empty()) return D3DERR_NOTAVAILABLE;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, kMaxImageFileBytes, &bytes)) return D3DERR_NOTAVAILABLE;
  if (!DecodeImage(bytes.data(), bytes.size(), width, height, rgba)) return D3DXERR_INVALIDDATA;
  return S_OK;
}
