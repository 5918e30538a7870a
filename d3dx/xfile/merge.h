#pragma once
// Turns the data objects of a .x file into one indexed triangle list: every
// mesh in file order, placed by its frames, with its materials.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "d3dx/xfile/parser.h"
#include "platform/d3d_types.h"
#include "platform/d3dx_math.h"

struct XMeshMaterial {
  D3DMATERIAL8 material{};
  std::string textureFilename;  // empty when the material names no texture
};

struct XMergedMesh {
  // Normals, uvs and colours only when some mesh has them.
  DWORD fvf = D3DFVF_XYZ;
  std::vector<BYTE> vertices;  // vertexCount vertices laid out as LayoutOf(fvf)
  size_t vertexCount = 0;
  std::vector<uint32_t> indices;  // three per triangle
  std::vector<DWORD> attributes;  // one per triangle: the index into `materials`
  std::vector<XMeshMaterial> materials;
  size_t meshCount = 0;

  DWORD Fvf() const { return fvf; }
};

// False, with a reason, when the file holds no triangles or its mesh data does
// not add up (an index past the vertices, counts that disagree, a material
// reference to nothing).
bool MergeXMeshes(const XFile& file, XMergedMesh* out, std::string* reason);
