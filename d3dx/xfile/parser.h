#pragma once
// The data objects of a .x file, read against the templates that describe
// their members. Objects of undeclared templates are read over and dropped.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "d3dx/xfile/header.h"
#include "d3dx/xfile/mszip.h"
#include "d3dx/xfile/numbers.h"
#include "d3dx/xfile/tokens.h"

struct XArrayDimension {
  uint32_t fixed = 0;
  int member = -1;  // >= 0: the size is the value of that earlier member
};

struct XMember {
  std::string name;
  XPrimitive primitive = XPrimitive::kVoid;
  std::string typeName;                     // a template's name when the member is a nested structure
  std::vector<XArrayDimension> dimensions;  // empty for a single value
  bool Nested() const { return !typeName.empty(); }
};

struct XTemplate {
  std::string name;
  std::vector<XMember> members;
  // When every member is a single number of one type (Vector, ColorRGBA):
  // that type and the member count, so arrays of it are read in one run.
  XPrimitive flatPrimitive = XPrimitive::kVoid;
  uint32_t flatCount = 0;
  // A DWORD count followed by that many DWORDs (MeshFace), so arrays of it are
  // read a list at a time.
  bool counted = false;
};

// The templates known while reading a file: the standard ones plus those the
// file declares. Names match regardless of case. A declaration replaces an
// earlier one of the same name, since the file's data follows its own.
class XTemplateRegistry {
 public:
  // The standard templates of meshes, frames and materials.
  static const XTemplateRegistry& Standard();

  // Valid until the next Add.
  const XTemplate* Find(std::string_view name) const;
  void Add(XTemplate declared);
  size_t Size() const { return templates.size(); }

 private:
  std::vector<XTemplate> templates;
  std::unordered_map<std::string, size_t> byName;  // lower-cased name -> index
};

struct XDataObject {
  std::string templateName;  // as the registry spells it
  std::string name;          // empty when unnamed
  // Member values in file order: numbers and strings in separate runs.
  XNumbers numbers;
  std::vector<std::string> strings;
  struct Child {
    std::unique_ptr<XDataObject> object;  // null for a reference
    std::string reference;                // the name in `{ Name }`
  };
  std::vector<Child> children;
};

struct XFile {
  XFileHeader header;
  // A binary file's body (unpacked when compressed): the objects' number lists lie in it.
  UnpackedBytes body;
  std::vector<std::unique_ptr<XDataObject>> objects;  // top level, in file order
  size_t templatesDeclared = 0;
  size_t objectsSkipped = 0;  // of undeclared templates, with everything inside them
};

// Reads a whole file image: header, unpacking, tokens, templates and objects.
// Templates the file declares are added to `templates`, so a registry can be
// carried from one file to the next. On failure `reason` says what and where.
bool ParseXFile(const uint8_t* data, size_t size, XTemplateRegistry* templates, XFile* out, std::string* reason);
