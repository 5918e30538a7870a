/*
 * Gives the rest of the platform code fixed-width integer names, result codes, plain records and
 * numbered options, with no state of its own. LONG and ULONG are 32 bits, as on Windows, although
 * long has 64 bits on 64-bit Linux. The enumerations are unscoped with a 32-bit base, so a blend
 * factor or comparison converts by itself to the DWORD that SetRenderState takes. Vertex formats
 * are sums of bits, and FvfStride turns such a sum into the size of one vertex.
 */
#pragma once
// The plain types, result codes and constants of the Windows and Direct3D 8
// interfaces that drovik calls, written from what the callers need.
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using ULONG = uint32_t;
using LONG = int32_t;
using BOOL = int;
using HRESULT = int32_t;
using D3DCOLOR = uint32_t;  // 0xAARRGGBB

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr HRESULT S_OK = 0;
// The cast keeps the bits, and the set top bit makes the code negative: 0x80004005 becomes
// -2147467259, which FAILED recognises by its sign.
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);
inline bool FAILED(HRESULT hr) { return hr < 0; }
// Positive codes count as success too, so comparing with S_OK is a stricter test than this one.
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

struct RECT {
  LONG left, top, right, bottom;
};

struct D3DCOLORVALUE {
  float r, g, b, a;
};

struct D3DVECTOR {
  float x, y, z;
};

// The members have no default values: a local variable holds garbage until it is filled or
// initialised with {}. The same goes for D3DLIGHT8.
struct D3DMATERIAL8 {
  D3DCOLORVALUE Diffuse;
  D3DCOLORVALUE Ambient;
  D3DCOLORVALUE Specular;
  D3DCOLORVALUE Emissive;
  float Power;
};

enum D3DLIGHTTYPE : uint32_t { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

struct D3DLIGHT8 {
  D3DLIGHTTYPE Type;
  D3DCOLORVALUE Diffuse;
  D3DCOLORVALUE Specular;
  D3DCOLORVALUE Ambient;
  D3DVECTOR Position;
  D3DVECTOR Direction;
  float Range, Falloff, Attenuation0, Attenuation1, Attenuation2, Theta, Phi;
};

// Flexible vertex format bits. Components are stored in this order:
// position (3 floats), normal (3 floats), diffuse colour (one D3DCOLOR), texture coordinates (2 floats).
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_TEX1 = 0x100;

// Bytes per vertex of a format made of the bits above.
constexpr DWORD FvfStride(DWORD fvf) {
  // A position, normal and texture format is 0x112 and gives 12 + 12 + 8 = 32 bytes; with diffuse
  // colour it is 36. Other bits add nothing, so a new component needs its own term here, or
  // offsets into the vertex data go wrong.
  return ((fvf & D3DFVF_XYZ) ? 12 : 0) + ((fvf & D3DFVF_NORMAL) ? 12 : 0) + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0) +
         ((fvf & D3DFVF_TEX1) ? 8 : 0);
}

enum D3DFORMAT : uint32_t {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_R8G8B8 = 20,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_R5G6B5 = 23,
  D3DFMT_D16 = 80,
};

enum D3DRENDERSTATETYPE : uint32_t {
  D3DRS_ZENABLE = 7,
  D3DRS_ALPHATESTENABLE = 15,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ALPHAREF = 24,
  D3DRS_ALPHAFUNC = 25,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_LIGHTING = 137,
  D3DRS_AMBIENT = 139,
};

// Numbering starts at 1, here and in the cull and comparison enumerations, so a zeroed value names
// none of their options.
enum D3DBLEND : uint32_t {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
  D3DBLEND_SRCALPHASAT = 11,
  D3DBLEND_BOTHSRCALPHA = 12,     // source: source alpha, destination: its inverse
  D3DBLEND_BOTHINVSRCALPHA = 13,  // source: inverse source alpha, destination: source alpha
};

// The name tells which winding is dropped, not which is kept.
enum D3DCULL : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };

enum D3DCMPFUNC : uint32_t {
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8,
};

enum D3DTRANSFORMSTATETYPE : uint32_t {
  D3DTS_VIEW = 2,
  D3DTS_PROJECTION = 3,
  D3DTS_WORLD = 256,
};

constexpr DWORD D3DCLEAR_TARGET = 0x1;
// A separate bit from D3DCLEAR_TARGET, so one Clear call can take both, combined with | to 0x3.
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;

constexpr DWORD D3D_SDK_VERSION = 120;
constexpr DWORD D3DADAPTER_DEFAULT = 0;
enum D3DDEVTYPE : uint32_t { D3DDEVTYPE_HAL = 1 };
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 32;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 64;
enum D3DSWAPEFFECT : uint32_t { D3DSWAPEFFECT_DISCARD = 1 };
enum D3DMULTISAMPLE_TYPE : uint32_t { D3DMULTISAMPLE_NONE = 0 };
constexpr DWORD D3DLOCK_NOSYSLOCK = 0x800;

// Mesh creation options.
constexpr DWORD D3DXMESH_SYSTEMMEM = 0x110;
constexpr DWORD D3DXMESH_MANAGED = 0x220;
constexpr DWORD D3DXMESHSIMP_VERTEX = 1;
