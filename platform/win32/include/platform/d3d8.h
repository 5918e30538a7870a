#pragma once
// The Direct3D 8 objects drovik draws with: the system's own. d3d8.dll has no
// import library in the cross compiler, so Direct3DCreate8 is ours
// (win32/direct3d.cpp) and reaches the system's through LoadLibraryA.
#include <cstdint>

#include "platform/d3d_types.h"
#include "platform/d3dx_math.h"
#include "platform/win32.h"

struct MeshGeometry;

// What a device keeps for a CPU-side mesh it has drawn. Direct3D 8 draws our
// meshes straight from their memory, so nothing is kept.
struct DeviceResourceSlot {};
