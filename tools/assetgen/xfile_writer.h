/*
 * Builds the whole file in one string. The constructor puts down the header, each call to Mesh
 * appends one complete Mesh block built from a MeshBuilder and its materials, and Text returns
 * what has gathered so far. Nothing is written to disk here. Positions, normals and texture
 * coordinates are listed in vertex order, so a face's three indices serve all of them.
 */
#pragma once
// Text .x output. Numbers are rounded to a fixed number of decimals before they are
// printed, and a rounded zero is printed without its sign, so the text depends on
// the geometry only.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/assetgen/mesh_builder.h"

namespace assetgen {

struct XMaterial {
  std::string name;
  double diffuse[4];
  double power;
  double specular[3];
  double emissive[3];
  std::string texture;  // empty: none
};

// Scales, rounds and scales back before printing. With 4 decimals, -0.00003 becomes -0.3, rounds
// to -0.0 and would print with a minus sign. Negative zero compares equal to 0.0, so the
// assignment below replaces it with plain zero.
inline std::string FormatNumber(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  double rounded = std::nearbyint(value * scale) / scale;
  if (rounded == 0.0) rounded = 0.0;  // no "-0.0000"
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, rounded);
  return text;
}

class XFileText {
 public:
  XFileText() { text = "xof 0303txt 0032\n\nHeader {\n 1;\n 0;\n 1;\n}\n"; }

  // Each face's material number is an index into `materials`, which are written in the order
  // given, so reordering that list recolours the mesh.
  void Mesh(const std::string& name, const MeshBuilder& mesh, const std::vector<XMaterial>& materials) {
    const size_t vertexCount = mesh.vertices.size();
    const size_t faceCount = mesh.faces.size();
    text += "\nMesh " + name + " {\n " + std::to_string(vertexCount) + ";\n";
    for (size_t i = 0; i < vertexCount; ++i) {
      const V3& p = mesh.vertices[i].position;
      text += " " + Triple(p, 4) + Separator(i, vertexCount);
    }
    AppendFaces(mesh, " ");
    text += "\n MeshNormals {\n  " + std::to_string(vertexCount) + ";\n";
    for (size_t i = 0; i < vertexCount; ++i) {
      text += "  " + Triple(mesh.vertices[i].normal, 5) + Separator(i, vertexCount);
    }
    // The normals need a face list of their own. It repeats the mesh's, because each vertex holds
    // its normal under the same index.
    AppendFaces(mesh, "  ");
    text += " }\n\n MeshTextureCoords {\n  " + std::to_string(vertexCount) + ";\n";
    for (size_t i = 0; i < vertexCount; ++i) {
      const Vertex& v = mesh.vertices[i];
      text += "  " + FormatNumber(v.u, 5) + ";" + FormatNumber(v.v, 5) + ";" + Separator(i, vertexCount);
    }
    text += " }\n\n MeshMaterialList {\n  " + std::to_string(materials.size()) + ";\n  " + std::to_string(faceCount) +
            ";\n";
    for (size_t i = 0; i < faceCount; ++i) {
      // Faces with materials 0, 0 and 1 give "0,", "0," and "1;;" on three lines.
      text += "  " + std::to_string(mesh.faces[i].material) + (i + 1 < faceCount ? ",\n" : ";;\n");
    }
    for (const XMaterial& m : materials) AppendMaterial(m);
    text += " }\n}\n";
  }

  const std::string& Text() const { return text; }

 private:
  static std::string Triple(const V3& p, int decimals) {
    return FormatNumber(p.x, decimals) + ";" + FormatNumber(p.y, decimals) + ";" + FormatNumber(p.z, decimals) + ";";
  }
  // This follows an item that already ends in its own semicolon, so a vertex at (1, 2, 3) ends in
  // "3.0000;," in mid-list and in "3.0000;;" when it is last.
  static const char* Separator(size_t i, size_t count) { return i + 1 < count ? ",\n" : ";\n"; }

  void AppendFaces(const MeshBuilder& mesh, const char* indent) {
    const size_t faceCount = mesh.faces.size();
    text += std::string(indent) + std::to_string(faceCount) + ";\n";
    for (size_t i = 0; i < faceCount; ++i) {
      const Face& f = mesh.faces[i];
      text += std::string(indent) + "3;" + std::to_string(f.a) + "," + std::to_string(f.b) + "," + std::to_string(f.c) +
              ";" + Separator(i, faceCount);
    }
  }

  void AppendMaterial(const XMaterial& m) {
    text += "\n  Material " + m.name + " {\n   ";
    // Each component brings its own semicolon and the next line adds the one that closes the
    // colour. The power is a single number and takes just one.
    for (double d : m.diffuse) text += FormatNumber(d, 6) + ";";
    text += ";\n   " + FormatNumber(m.power, 6) + ";\n   ";
    for (double s : m.specular) text += FormatNumber(s, 6) + ";";
    text += ";\n   ";
    for (double e : m.emissive) text += FormatNumber(e, 6) + ";";
    text += ";\n";
    if (!m.texture.empty()) text += "\n   TextureFilename {\n    \"" + m.texture + "\";\n   }\n";
    text += "  }\n";
  }

  std::string text;
};

}  // namespace assetgen
