// drovik-xinfo FILE...: what the game's model loader makes of each .x file.
// Textures are looked for beside the model file, as the game looks for them
// in its working directory.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "d3dx/image/file_names.h"
#include "d3dx/xfile/header.h"
#include "d3dx/xfile/load.h"
#include "platform/d3dx_mesh.h"
#include "render/model_mesh.h"
#include "tools/tool_options.h"

namespace {

constexpr const char* kUsage =
    "usage: drovik-xinfo FILE...\n"
    "Loads each .x file the way the game does and prints what it makes of it: format,\n"
    "vertex format, vertices and faces, subsets and textures, bounds and progressive mesh.\n"
    "The exit status is 1 when a file does not load.\n";

// Position is taken for granted and the other parts are read from the flags: 0x112 gives "0x112
// (position, normal, texture coordinates)". With all the parts named, the text still fits the
// buffer below.
std::string DescribeFvf(DWORD fvf) {
  std::string parts = "position";
  if (fvf & D3DFVF_NORMAL) parts += ", normal";
  if (fvf & D3DFVF_DIFFUSE) parts += ", colour";
  if (fvf & D3DFVF_TEX1) parts += ", texture coordinates";
  char text[96];
  std::snprintf(text, sizeof text, "0x%03X (%s)", fvf, parts.c_str());
  return text;
}

// Opens the file a second time, apart from the mesh loader, because only the header tells the
// format. If it cannot be read or parsed, the report shows "?" and goes on.
std::string DescribeHeader(const std::string& path) {
  std::vector<uint8_t> bytes;
  XFileHeader header;
  if (!ReadWholeFile(path, kMaxXFileBytes, &bytes) || !ParseXFileHeader(bytes.data(), bytes.size(), &header))
    return "?";
  char text[64];
  // Major and minor are padded to two digits each, so 3 and 2 print as "0302".
  std::snprintf(text, sizeof text, "xof %02d%02d %s %d-bit floats", header.major, header.minor,
                XEncodingName(header.encoding), header.floatBits);
  return text;
}

// Runs the working directory of the scope in another folder.
class InFolder {
 public:
  // An empty saved means there is nothing to go back to, either because the current folder could
  // not be read or because the change failed; the scope then runs where it is. A bare file name
  // such as "falc.x" has an empty parent folder and needs no move.
  explicit InFolder(const std::filesystem::path& folder) {
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) return;
    saved = here;
    if (!folder.empty() && chdir(folder.c_str()) != 0) saved.clear();
  }
  // Relative file names later on the command line count on this return to the starting folder.
  ~InFolder() {
    if (!saved.empty() && chdir(saved.c_str()) != 0) std::perror("chdir");
  }
  // A copy would change the folder back a second time when it was destroyed.
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::string saved;
};

// Loads the texture just to learn whether that works and how large it is, then releases it. A
// relative name is resolved in the working directory, so PrintSubsets enters the model's folder
// first.
std::string DescribeTexture(const char* name) {
  if (name == nullptr) return "no texture";
  IDirect3DTexture8* texture = nullptr;
  std::string text = std::string("texture \"") + name + "\"";
  if (FAILED(D3DXCreateTextureFromFileA(nullptr, name, &texture)) || texture == nullptr)
    return text + " (does not load)";
  text += " (loads, " + std::to_string(texture->width) + "x" + std::to_string(texture->height) + ")";
  texture->Release();
  return text;
}

void PrintSubsets(ID3DXMesh* mesh, ID3DXBuffer* materialBuffer, DWORD materialCount, const std::string& file) {
  std::vector<DWORD> faces(materialCount, 0);
  // The mesh holds one attribute per face, the number of its material. A number beyond the
  // material list is left out, so the subset counts can add up to less than the mesh's faces.
  for (DWORD a : mesh->attributes)
    if (a < materialCount) ++faces[a];
  std::printf("  subsets: %u\n", materialCount);
  const auto* materials = static_cast<const D3DXMATERIAL*>(materialBuffer->GetBufferPointer());
  // Lives to the end of the function, so every texture below is looked for beside the model.
  InFolder folder(std::filesystem::path(file).parent_path());
  for (DWORD i = 0; i < materialCount; ++i) {
    const D3DMATERIAL8& m = materials[i].MatD3D;
    std::printf(
        "    %u: %u faces, diffuse %.3f %.3f %.3f %.3f, specular %.3f %.3f %.3f, power %.3f, emissive %.3f %.3f %.3f, "
        "%s\n",
        i, faces[i], m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a, m.Specular.r, m.Specular.g, m.Specular.b,
        m.Power, m.Emissive.r, m.Emissive.g, m.Emissive.b, DescribeTexture(materials[i].pTextureFilename).c_str());
  }
}

void PrintBounds(ID3DXMesh* mesh) {
  IDirect3DVertexBuffer8* buffer = nullptr;
  BYTE* vertices = nullptr;
  if (FAILED(mesh->GetVertexBuffer(&buffer)) || FAILED(buffer->Lock(0, 0, &vertices, D3DLOCK_NOSYSLOCK))) {
    // The buffer is null if fetching it failed, but if only the lock failed it is still held and
    // must be released.
    if (buffer) buffer->Release();
    std::printf("  bounding radius: unavailable\n");
    return;
  }
  D3DXVECTOR3 center;
  float radius = 0.0f;
  if (SUCCEEDED(D3DXComputeBoundingSphere(vertices, mesh->GetNumVertices(), mesh->GetFVF(), &center, &radius))) {
    std::printf("  bounding radius: %.6g (centre %.6g %.6g %.6g)\n", radius, center.x, center.y, center.z);
  } else {
    std::printf("  bounding radius: unavailable\n");
  }
  buffer->Unlock();
  buffer->Release();
}

// The progressive mesh the game would make: converted to position, normal and
// texture coordinates, then simplified by vertex count down to one vertex.
void PrintProgressive(ID3DXMesh* mesh, ID3DXBuffer* adjacency) {
  // The conversion yields a separate mesh, released here; the one passed in stays with Report.
  ID3DXMesh* model = ToModelLayout(mesh, nullptr);
  if (model == nullptr) {
    std::printf("  progressive mesh: the mesh cannot be converted\n");
    return;
  }
  ID3DXPMesh* progressive = nullptr;
  // The adjacency was made for the mesh before conversion, so this relies on the conversion
  // keeping the faces in their order.
  const HRESULT made = GenerateModelPMesh(model, adjacency, &progressive);
  model->Release();
  if (FAILED(made) || progressive == nullptr) {
    std::printf("  progressive mesh: cannot be made\n");
    return;
  }
  const DWORD minVertices = progressive->GetMinVertices();
  // The face count printed next is that of the current level of detail, so the mesh is first
  // brought down to its minimum.
  progressive->SetNumVertices(minVertices);
  std::printf("  progressive mesh: %u to %u vertices, %u faces at the minimum\n", minVertices,
              progressive->GetMaxVertices(), progressive->GetNumFaces());
  progressive->Release();
}

bool Report(const std::string& file) {
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD materialCount = 0;
  ID3DXMesh* mesh = nullptr;
  std::string reason;
  if (FAILED(LoadMeshFromXFile(file.c_str(), D3DXMESH_SYSTEMMEM, nullptr, &adjacency, &materials, &materialCount, &mesh,
                               &reason))) {
    // A failed load is part of the report, so it goes to standard output with the rest.
    std::printf("%s: does not load: %s\n", file.c_str(), reason.c_str());
    return false;
  }
  std::printf("%s\n", file.c_str());
  std::printf("  format: %s\n", DescribeHeader(ResolveFileName(file.c_str())).c_str());
  std::printf("  vertex format: %s\n", DescribeFvf(mesh->GetFVF()).c_str());
  std::printf("  vertices: %u\n  faces: %u\n", mesh->GetNumVertices(), mesh->GetNumFaces());
  PrintSubsets(mesh, materials, materialCount, file);
  PrintBounds(mesh);
  PrintProgressive(mesh, adjacency);
  // Released only now, since the printing functions above borrow the mesh and both buffers without
  // taking them over.
  mesh->Release();
  materials->Release();
  adjacency->Release();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int exitCode = 0;
  const std::vector<const char*> files =
      tools::ParseToolArguments(argc, argv, "drovik-xinfo", kUsage, 1, static_cast<size_t>(argc), &exitCode);
  if (exitCode >= 0) return exitCode;
  bool allLoaded = true;
  // Report stands on the left of && so that it runs for each file; the other way round, the first
  // failure would silence the files after it.
  for (const char* file : files) allLoaded = Report(file) && allLoaded;
  return allLoaded ? 0 : 1;
}
