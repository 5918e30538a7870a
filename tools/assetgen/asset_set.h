#pragma once
// The whole set of models and textures the demo reads, written into one folder:
// "falc.x", "ti.x" and "bolt.x", each with the PNG its materials name. The output
// depends on nothing but this code, so writing it twice gives the same bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/assetgen/bolt_model.h"
#include "tools/assetgen/fighter_model.h"
#include "tools/assetgen/fighter_texture.h"
#include "tools/assetgen/indicator_model.h"
#include "tools/assetgen/png_writer.h"
#include "tools/assetgen/xfile_writer.h"

namespace assetgen {

// Every file WriteAssetSet writes, in the order it writes them.
inline const std::vector<std::string>& AssetFileNames() {
  static const std::vector<std::string> names = {"falc.x", "falc.png", "ti.x", "ti.png", "bolt.x", "bolt.png"};
  return names;
}

inline bool WriteAssetFile(const std::filesystem::path& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) {
    std::fprintf(stderr, "drovik-assetgen: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

// Writes the model and, when `log` is given, a line of what the loader will find in it:
// counts and the bounding sphere (centred on the average position, as it computes it).
inline bool WriteModel(const std::filesystem::path& folder, const std::string& fileName, const std::string& meshName,
                       const MeshBuilder& mesh, const std::vector<XMaterial>& materials, std::FILE* log) {
  XFileText x;
  x.Mesh(meshName, mesh, materials);
  if (!WriteAssetFile(folder / fileName, x.Text().data(), x.Text().size())) return false;
  if (log == nullptr) return true;
  V3 centre;
  for (const Vertex& v : mesh.vertices) centre = centre + v.position;
  centre = centre * (1.0 / mesh.vertices.size());
  double radius = 0, fromOrigin = 0;
  for (const Vertex& v : mesh.vertices) {
    radius = std::max(radius, Length(v.position - centre));
    fromOrigin = std::max(fromOrigin, Length(v.position));
  }
  std::fprintf(
      log,
      "%-7s %5zu vertices %5zu faces %zu material(s); radius %.1f about (%.1f, %.1f, %.1f), %.1f from the origin\n",
      fileName.c_str(), mesh.vertices.size(), mesh.faces.size(), materials.size(), radius, centre.x, centre.y, centre.z,
      fromOrigin);
  return true;
}

inline bool WriteTexture(const std::filesystem::path& folder, const std::string& fileName, const Image& image,
                         int channels) {
  const std::vector<uint8_t> png = EncodePng(image.Bytes(channels), image.Width(), image.Height(), channels);
  return WriteAssetFile(folder / fileName, png.data(), png.size());
}

inline bool WriteFighter(const std::filesystem::path& folder, std::FILE* log) {
  // Lighting multiplies the texture by these; the glow's emissive white shows its texture as it is.
  const std::vector<XMaterial> materials = {
      {"FalcHull", {1, 1, 1, 1}, 24, {0.4, 0.4, 0.4}, {0, 0, 0}, "falc.png"},
      {"FalcCanopy", {0.9, 0.9, 0.95, 1}, 60, {0.9, 0.9, 1}, {0.03, 0.04, 0.06}, "falc.png"},
      {"FalcGlow", {1, 1, 1, 1}, 0, {0, 0, 0}, {1, 1, 1}, "falc.png"},
  };
  return WriteModel(folder, "falc.x", "Falc", BuildFighter(), materials, log) &&
         WriteTexture(folder, "falc.png", PaintFighterTexture(), 3);
}

inline bool WriteIndicator(const std::filesystem::path& folder, std::FILE* log) {
  const std::vector<XMaterial> materials = {{"Indicator", {1, 1, 1, 1}, 0, {0, 0, 0}, {1, 1, 1}, "ti.png"}};
  return WriteModel(folder, "ti.x", "TargetIndicator", BuildIndicator(), materials, log) &&
         WriteTexture(folder, "ti.png", PaintIndicatorTexture(), 4);
}

inline bool WriteBolt(const std::filesystem::path& folder, std::FILE* log) {
  const std::vector<XMaterial> materials = {{"Bolt", {1, 1, 1, 1}, 0, {0, 0, 0}, {1, 1, 1}, "bolt.png"}};
  return WriteModel(folder, "bolt.x", "Bolt", BuildBolt(), materials, log) &&
         WriteTexture(folder, "bolt.png", PaintBoltTexture(), 4);
}

// Creates the folder if needed; false (with a message on stderr) when anything cannot be written.
inline bool WriteAssetSet(const std::filesystem::path& folder, std::FILE* log) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "drovik-assetgen: cannot make %s: %s\n", folder.string().c_str(), error.message().c_str());
    return false;
  }
  return WriteFighter(folder, log) && WriteIndicator(folder, log) && WriteBolt(folder, log);
}

}  // namespace assetgen
