#pragma once
// What a loaded mesh becomes to be drawn and hit: the vertex layout the drawing
// expects, then the progressive mesh whose detail the arrow keys step. The model
// loader, the model inspector, the tests and the benchmarks all make it this way.
#include "platform/d3dx_mesh.h"

// Position, normal and one texture set (0x112).
constexpr DWORD kModelFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// The mesh in kModelFvf: itself with one more reference when it has that layout already,
// else a converted copy, its normals computed when the mesh had none. Null when it cannot
// be converted. The caller still gives back its own reference to mesh.
ID3DXMesh* ToModelLayout(ID3DXMesh* mesh, IDirect3DDevice8* device);

// The progressive mesh of a mesh in kModelFvf, simplified by vertex count down to one
// vertex. adjacency (the loader's) may be null.
HRESULT GenerateModelPMesh(ID3DXMesh* mesh, ID3DXBuffer* adjacency, ID3DXPMesh** out);
