#pragma once
// Where each component of a flexible vertex format sits inside one vertex.
#include <cstring>

#include "platform/d3d_types.h"

constexpr DWORD kKnownFvfBits = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct FvfLayout {
  DWORD stride = 0;
  int position = -1;  // byte offsets; -1 when the format lacks the component
  int normal = -1;
  int diffuse = -1;
  int texcoord = -1;
};

constexpr FvfLayout LayoutOf(DWORD fvf) {
  FvfLayout l;
  int at = 0;
  auto place = [&at](int* offset, int bytes) {
    *offset = at;
    at += bytes;
  };
  if (fvf & D3DFVF_XYZ) place(&l.position, 12);
  if (fvf & D3DFVF_NORMAL) place(&l.normal, 12);
  if (fvf & D3DFVF_DIFFUSE) place(&l.diffuse, 4);
  if (fvf & D3DFVF_TEX1) place(&l.texcoord, 8);
  l.stride = static_cast<DWORD>(at);
  return l;
}

// Formats a mesh can hold: only the bits above, and always a position.
constexpr bool IsMeshFvf(DWORD fvf) { return (fvf & ~kKnownFvfBits) == 0 && (fvf & D3DFVF_XYZ) != 0; }

// Copies one vertex between formats: components present in both are copied,
// the rest are zero, except a missing diffuse colour, which becomes opaque white.
inline void ConvertVertex(const BYTE* src, const FvfLayout& from, BYTE* dst, const FvfLayout& to) {
  std::memset(dst, 0, to.stride);
  auto copy = [&](int fromAt, int toAt, size_t bytes) {
    if (toAt >= 0 && fromAt >= 0) std::memcpy(dst + toAt, src + fromAt, bytes);
  };
  copy(from.position, to.position, 12);
  copy(from.normal, to.normal, 12);
  copy(from.texcoord, to.texcoord, 8);
  if (to.diffuse >= 0) {
    const D3DCOLOR white = 0xFFFFFFFFu;
    std::memcpy(dst + to.diffuse, from.diffuse >= 0 ? src + from.diffuse : reinterpret_cast<const BYTE*>(&white), 4);
  }
}
