#pragma once
// The vertex buffer that a mesh's GetVertexBuffer hands out: a view of the
// mesh's vertices that keeps the mesh alive. Each system's resource code makes it.
#include "platform/d3dx_mesh.h"

IDirect3DVertexBuffer8* NewMeshVertexBuffer(ID3DXBaseMesh* mesh);
// What a lock of that view hands out: offset and size in bytes, size 0 up to
// the end; fails outside the vertices. Bumps the mesh's revision.
HRESULT LockMeshVertices(ID3DXBaseMesh* mesh, UINT offset, UINT size, BYTE** data);
