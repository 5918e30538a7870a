/*
 * Turns .x files into drawable models and gives them back. Both loaders go through LoadMesh, which
 * finds and reads the file, and CopyMaterials, which makes the material and texture arrays. A
 * scene object's mesh is then measured, converted to the drawing layout and made progressive,
 * while the bolt's mesh stays as read in Render.BoltModel. An empty string means success, so every
 * failure must carry text. Loading uses Render.Device, so CreateGraphics has to run first.
 */
#include "render/model.h"

#include <string>

#include "platform/game_folders.h"
#include "render/graphics.h"
#include "render/model_mesh.h"

namespace {

// Copies the file's materials, lit by their own diffuse colour under ambient light
// too, and loads the texture each names, relative to `folder` (the model's own
// folder; "" the working directory); a texture that cannot be had stays null.
void CopyMaterials(ID3DXBuffer* buffer, DWORD count, const std::string& folder, D3DMATERIAL8** materials,
                   IDirect3DTexture8*** textures) {
  const auto* source = buffer ? static_cast<const D3DXMATERIAL*>(buffer->GetBufferPointer()) : nullptr;
  // Returning here leaves both outputs untouched; the loaders take a null materials array as a
  // count of 0.
  if (!source || count == 0) return;
  *materials = new D3DMATERIAL8[count];
  *textures = new IDirect3DTexture8*[count];
  for (DWORD i = 0; i < count; ++i) {
    (*materials)[i] = source[i].MatD3D;
    (*materials)[i].Ambient = (*materials)[i].Diffuse;
    IDirect3DTexture8* texture = nullptr;
    const std::string path = FindFileIn(folder, source[i].pTextureFilename);
    // A missing texture does not fail the model: its slot holds null, which the release loops
    // skip.
    if (path.empty() || FAILED(D3DXCreateTextureFromFileA(Render.Device, path.c_str(), &texture))) texture = nullptr;
    (*textures)[i] = texture;
  }
}

// Radius of the sphere around the vertex positions; false when the vertices cannot be read.
bool MeasureRadius(ID3DXMesh* mesh, float* radius, bool* sphereComputed) {
  IDirect3DVertexBuffer8* vertexBuffer = nullptr;
  if (FAILED(mesh->GetVertexBuffer(&vertexBuffer)) || !vertexBuffer) return false;
  BYTE* vertices = nullptr;
  // Offset 0 with size 0 locks the whole buffer. GetVertexBuffer added a reference, so this exit
  // must release it too.
  if (FAILED(vertexBuffer->Lock(0, 0, &vertices, D3DLOCK_NOSYSLOCK))) {
    vertexBuffer->Release();
    return false;
  }
  D3DXVECTOR3 center;
  float computed = 0.0f;
  *sphereComputed =
      SUCCEEDED(D3DXComputeBoundingSphere(vertices, mesh->GetNumVertices(), mesh->GetFVF(), &center, &computed));
  // A failed computation still returns true but leaves *radius alone, so the caller tests both
  // results.
  if (*sphereComputed) *radius = computed;
  vertexBuffer->Unlock();
  vertexBuffer->Release();
  return true;
}

// The model's file: in the working directory, else (for a relative name) in the
// data folder; `folder` gets the folder its texture names are relative to.
// False with the reason when it is in neither.
bool FindModel(const char* fileName, const std::string& dataFolder, std::string* path, std::string* folder,
               std::string* reason) {
  folder->clear();
  if (fileName == nullptr || *fileName == '\0') {
    *reason = "no file name";
    return false;
  }
  *path = FindFileIn("", fileName);
  if (!path->empty()) return true;
  // Only a leading slash counts as absolute; such a name is not tried again under the data folder.
  const bool absolute = fileName[0] == '/';
  if (!absolute && !dataFolder.empty()) {
    *path = FindFileIn(dataFolder, fileName);
    // For example, bolt.x found under /data sets folder to /data, and its textures are looked up
    // there.
    if (!path->empty()) {
      *folder = dataFolder;
      return true;
    }
  }
  if (absolute) {
    *reason = "no such file";
  } else if (dataFolder.empty()) {
    *reason = "no such file in the working directory";
  } else {
    *reason = "no such file in the working directory or in " + dataFolder;
  }
  return false;
}

// Finds and reads a model's mesh; a failure gives its reason and leaves every output empty.
bool LoadMesh(const char* fileName, DWORD options, const std::string& dataFolder, ID3DXBuffer** adjacency,
              ID3DXBuffer** materialBuffer, DWORD* materialCount, ID3DXMesh** mesh, std::string* folder,
              std::string* reason) {
  std::string path;
  if (!FindModel(fileName, dataFolder, &path, folder, reason)) return false;
  if (FAILED(LoadMeshFromXFile(path.c_str(), options, Render.Device, adjacency, materialBuffer, materialCount, mesh,
                               reason)) ||
      !*mesh) {
    // Callers return this reason as their result, where an empty string would read as success.
    if (reason->empty()) *reason = "it could not be read";
    return false;
  }
  return true;
}

}  // namespace

std::string LoadModel(SceneObject* object, const char* fileName) {
  return LoadModelFrom(object, fileName, InstalledDataFolder());
}

std::string LoadModelFrom(SceneObject* object, const char* fileName, const std::string& dataFolder) {
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materialBuffer = nullptr;
  DWORD materialCount = 0;
  ID3DXMesh* mesh = nullptr;
  std::string folder;
  std::string reason;
  if (!LoadMesh(fileName, D3DXMESH_MANAGED, dataFolder, &adjacency, &materialBuffer, &materialCount, &mesh, &folder,
                &reason))
    return reason;
  // The object owns the adjacency from here on, so the failures below leave it and the materials
  // for ReleaseModel to free.
  object->adjacency = adjacency;
  object->materialCount = materialCount;
  CopyMaterials(materialBuffer, materialCount, folder, &object->materials, &object->textures);
  if (!object->materials) object->materialCount = 0;  // no entries to draw with
  if (materialBuffer) materialBuffer->Release();

  bool sphereComputed = false;
  if (!MeasureRadius(mesh, &object->radius, &sphereComputed) || !sphereComputed) {
    mesh->Release();
    return "no bounding sphere for its vertices";
  }
  if (object->materialCount == 0) {
    mesh->Release();
    return "no material to draw it with";
  }

  // ToModelLayout returns a reference of its own, to the same mesh or to a copy, so the loader's
  // reference is given up next, even when conversion failed.
  ID3DXMesh* converted = ToModelLayout(mesh, Render.Device);
  mesh->Release();
  if (!converted) return "its vertices could not be converted for drawing";
  ID3DXPMesh* progressive = nullptr;
  const HRESULT generated = GenerateModelPMesh(converted, adjacency, &progressive);
  converted->Release();
  if (FAILED(generated) || !progressive) return "no progressive mesh could be made of it";
  object->mesh = progressive;
  object->mesh->SetNumVertices(0xFFFFFFFF);  // the largest count: full detail
  return {};
}

std::string LoadBoltModel() { return LoadBoltModelFrom(InstalledDataFolder()); }

std::string LoadBoltModelFrom(const std::string& dataFolder) {
  ID3DXBuffer* materialBuffer = nullptr;
  DWORD materialCount = 0;
  ID3DXMesh* mesh = nullptr;
  std::string folder;
  std::string reason;
  if (!LoadMesh(kBoltModelFile, D3DXMESH_SYSTEMMEM, dataFolder, nullptr, &materialBuffer, &materialCount, &mesh,
                &folder, &reason))
    return reason;
  // Whatever Render.BoltModel held is overwritten without being released, so ReleaseBoltModel has
  // to come before a second load. Unlike in LoadModelFrom, a file without materials still succeeds
  // here, with a count of 0.
  Render.BoltModel.mesh = mesh;
  Render.BoltModel.materialCount = materialCount;
  CopyMaterials(materialBuffer, materialCount, folder, &Render.BoltModel.materials, &Render.BoltModel.textures);
  if (!Render.BoltModel.materials) Render.BoltModel.materialCount = 0;
  if (materialBuffer) materialBuffer->Release();
  return {};
}

// Textures go first, while the count and their array still exist. The nulled pointers and zero
// count leave a second call nothing to release.
void ReleaseModel(SceneObject* object) {
  for (DWORD i = 0; i < object->materialCount; ++i)
    if (object->textures && object->textures[i]) object->textures[i]->Release();
  delete[] object->textures;
  delete[] object->materials;
  if (object->mesh) object->mesh->Release();
  if (object->adjacency) object->adjacency->Release();
  object->textures = nullptr;
  object->materials = nullptr;
  object->mesh = nullptr;
  object->adjacency = nullptr;
  object->materialCount = 0;
  object->radius = -1.0f;
}

void ReleaseBoltModel() {
  for (DWORD i = 0; i < Render.BoltModel.materialCount; ++i)
    if (Render.BoltModel.textures && Render.BoltModel.textures[i]) Render.BoltModel.textures[i]->Release();
  delete[] Render.BoltModel.textures;
  delete[] Render.BoltModel.materials;
  if (Render.BoltModel.mesh) Render.BoltModel.mesh->Release();
  // Assigning a fresh record only drops the pointers, so it must follow the releases above.
  Render.BoltModel = BoltModelData{};
}
