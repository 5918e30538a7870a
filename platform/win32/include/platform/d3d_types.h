#pragma once
// On Windows the plain types, result codes and constants are the system's own;
// what D3DX adds to them is ours, as on Linux.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// After windows.h, on which it builds.
#include <d3d8.h>

#include <cstdint>

// Leftovers of 16-bit Windows that would eat ordinary names.
#undef near
#undef far
#undef small

// Every d3d8.dll takes the version of the 8.0 runtime the program was written for.
#undef D3D_SDK_VERSION
#define D3D_SDK_VERSION 120

constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);

// Bytes per vertex of a format made of position, normal, diffuse colour and one texture set.
constexpr DWORD FvfStride(DWORD fvf) {
  return ((fvf & D3DFVF_XYZ) ? 12 : 0) + ((fvf & D3DFVF_NORMAL) ? 12 : 0) + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0) +
         ((fvf & D3DFVF_TEX1) ? 8 : 0);
}

// Mesh creation options.
constexpr DWORD D3DXMESH_SYSTEMMEM = 0x110;
constexpr DWORD D3DXMESH_MANAGED = 0x220;
constexpr DWORD D3DXMESHSIMP_VERTEX = 1;
