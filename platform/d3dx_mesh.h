#pragma once
// D3DX meshes on the CPU: loading .x files, progressive meshes, normals, bounding
// spheres, ray intersection and textures from image files. Nothing here needs a
// graphics device; a mesh only remembers the device that DrawSubset draws with.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8.h"
#include "platform/d3d_types.h"
#include "platform/d3dx_math.h"

class ID3DXMesh;
class ID3DXPMesh;

// A block of memory handed out by a D3DX call (adjacency, materials).
class ID3DXBuffer {
 public:
  explicit ID3DXBuffer(size_t bytes) : data(new BYTE[bytes]()), size(bytes) {}
  // Left unfilled for a writer that fills every byte itself, so that a big buffer's
  // pages are first touched by the threads that fill it.
  struct Unfilled {};
  ID3DXBuffer(size_t bytes, Unfilled) : data(new BYTE[bytes]), size(bytes) {}
  void* GetBufferPointer() { return data.get(); }
  DWORD GetBufferSize() const { return static_cast<DWORD>(size); }
  ULONG Release() {
    delete this;
    return 0;
  }
  // Strings that the buffer's entries point into (texture file names).
  std::vector<std::string> strings;

 private:
  ~ID3DXBuffer() = default;
  std::unique_ptr<BYTE[]> data;
  size_t size;
};

struct D3DXMATERIAL {
  D3DMATERIAL8 MatD3D;
  char* pTextureFilename;  // null when the material names no texture
};

struct D3DXATTRIBUTERANGE {
  DWORD AttribId;
  DWORD FaceStart;
  DWORD FaceCount;
  DWORD VertexStart;
  DWORD VertexCount;
};

// What a device needs to draw a mesh at its current detail. Faces are grouped
// by attribute: range r covers faces [FaceStart, FaceStart + FaceCount).
struct MeshGeometry {
  DWORD fvf = 0;
  DWORD stride = 0;  // bytes per vertex
  const BYTE* vertices = nullptr;
  DWORD vertexCount = 0;
  const uint32_t* indices = nullptr;  // three per face
  DWORD faceCount = 0;
  const D3DXATTRIBUTERANGE* ranges = nullptr;
  DWORD rangeCount = 0;
  uint64_t revision = 0;  // changes whenever anything above changes
};

class ID3DXBaseMesh {
 public:
  ULONG AddRef() { return ++refs; }
  ULONG Release() {
    const ULONG left = --refs;
    if (left == 0) delete this;
    return left;
  }

  virtual DWORD GetNumFaces() = 0;
  virtual DWORD GetNumVertices() = 0;
  virtual DWORD GetFVF() = 0;
  virtual DWORD GetOptions() = 0;
  virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer8** out) = 0;
  virtual HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice8* device, ID3DXMesh** out) = 0;
  // The current detail's drawable data; valid until the mesh changes.
  virtual const MeshGeometry& Geometry() = 0;
  // Writable vertex bytes for a vertex buffer lock; bumps the revision.
  virtual BYTE* LockVertices() = 0;

  // Draws the faces of attribute attribId at the current detail on the mesh's device.
  HRESULT DrawSubset(DWORD attribId);
  IDirect3DDevice8* device = nullptr;  // may be null: then DrawSubset fails
  DeviceResourceSlot deviceSlot;       // the device's upload of Geometry()

 protected:
  virtual ~ID3DXBaseMesh() = default;

 private:
  ULONG refs = 1;
};

// An indexed triangle mesh: vertices in the layout of fvf, three 32-bit indices
// and one attribute id per face.
class ID3DXMesh : public ID3DXBaseMesh {
 public:
  ID3DXMesh(DWORD options, DWORD fvf, IDirect3DDevice8* device);

  DWORD GetNumFaces() override;
  DWORD GetNumVertices() override;
  DWORD GetFVF() override;
  DWORD GetOptions() override;
  HRESULT GetVertexBuffer(IDirect3DVertexBuffer8** out) override;
  HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice8* device, ID3DXMesh** out) override;
  const MeshGeometry& Geometry() override;
  BYTE* LockVertices() override;

  // Sorts faces by attribute (stable) and rebuilds the attribute table.
  void SortFacesByAttribute();
  // Call after editing the data below directly.
  void Changed();

  DWORD options;
  DWORD fvf;
  std::vector<BYTE> vertexData;   // GetNumVertices() * FvfStride(fvf) bytes
  std::vector<uint32_t> indices;  // 3 per face
  std::vector<DWORD> attributes;  // 1 per face
  std::vector<D3DXATTRIBUTERANGE> ranges;

 private:
  MeshGeometry geometry;
  uint64_t revision = 1;
};

// A mesh whose detail is chosen by vertex count. Vertices are ordered so that
// detail n uses vertices [0, n); each face corner maps down its collapse chain
// until it is below n, and faces that become degenerate are dropped.
class ID3DXPMesh : public ID3DXBaseMesh {
 public:
  DWORD GetNumFaces() override;     // at the current detail
  DWORD GetNumVertices() override;  // at the current detail
  DWORD GetFVF() override;
  DWORD GetOptions() override;
  HRESULT GetVertexBuffer(IDirect3DVertexBuffer8** out) override;
  HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice8* device, ID3DXMesh** out) override;
  const MeshGeometry& Geometry() override;
  BYTE* LockVertices() override;

  // Clamps to [GetMinVertices(), GetMaxVertices()]; cheap, allocates nothing.
  HRESULT SetNumVertices(DWORD vertices);
  DWORD GetMinVertices();
  DWORD GetMaxVertices();
  DWORD GetMinFaces();
  DWORD GetMaxFaces();

  struct Impl;
  explicit ID3DXPMesh(Impl* impl);

 protected:
  ~ID3DXPMesh() override;

 private:
  Impl* impl;
};

// Loads every mesh of a .x file (text, binary or MSZip-compressed) merged into
// one. Outputs may be null when not wanted. Any malformed input is a failure.
HRESULT D3DXLoadMeshFromX(const char* fileName, DWORD options, IDirect3DDevice8* device, ID3DXBuffer** adjacency,
                          ID3DXBuffer** materials, DWORD* materialCount, ID3DXMesh** mesh);
// As D3DXLoadMeshFromX; on failure `reason` (may be null) says why in one line
// ("no such file in the working directory", "file holds no mesh", ...).
HRESULT LoadMeshFromXFile(const char* fileName, DWORD options, IDirect3DDevice8* device, ID3DXBuffer** adjacency,
                          ID3DXBuffer** materials, DWORD* materialCount, ID3DXMesh** mesh, std::string* reason);

// Face adjacency of a mesh: three entries per face, 0xFFFFFFFF where no face shares the edge.
HRESULT GenerateAdjacency(ID3DXMesh* mesh, ID3DXBuffer** adjacency);

// Centre = average of the positions, radius = largest distance to it.
HRESULT D3DXComputeBoundingSphere(const void* vertices, DWORD vertexCount, DWORD fvf, D3DXVECTOR3* center,
                                  float* radius);

// Angle-weighted average of the face normals (v1 - v0) x (v2 - v0) at every vertex.
HRESULT D3DXComputeNormals(ID3DXBaseMesh* mesh);

HRESULT D3DXGeneratePMesh(ID3DXMesh* mesh, const DWORD* adjacency, const void* attributeWeights,
                          const float* vertexWeights, DWORD minValue, DWORD options, ID3DXPMesh** out);

// Nearest hit with t >= 0 over every face at the current detail, both windings.
// *dist is in multiples of |rayDir|. faceIndex, u and v may be null. Threads may call it
// at once on progressive meshes that none of them changes meanwhile.
HRESULT D3DXIntersect(ID3DXBaseMesh* mesh, const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, BOOL* hit,
                      DWORD* faceIndex, float* u, float* v, float* dist);

// Decodes BMP, PNG, JPG, TGA and DDS. The name is relative to the working
// directory, backslashes are folder separators, and a name whose case differs
// from the file's is found too. A null name or an unreadable file fails.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* device, const char* fileName, IDirect3DTexture8** texture);
