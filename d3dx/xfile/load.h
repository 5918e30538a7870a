#pragma once
// D3DXLoadMeshFromX's work from a file image in memory, with the reason when a load fails.
#include <string>

#include "platform/d3dx_mesh.h"

// Files larger than this are refused unread.
constexpr size_t kMaxXFileBytes = size_t{512} << 20;

// As D3DXLoadMeshFromX, from the bytes of a whole .x file.
HRESULT D3DXLoadMeshFromXInMemory(const void* memory, DWORD size, DWORD options, IDirect3DDevice8* device,
                                  ID3DXBuffer** adjacency, ID3DXBuffer** materials, DWORD* materialCount,
                                  ID3DXMesh** mesh, std::string* reason = nullptr);
