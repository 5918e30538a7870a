#include "d3dx/xfile/parser.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "d3dx/ascii.h"
#include "d3dx/xfile/float_chars.h"
#include "d3dx/xfile/mszip.h"
#include "d3dx/xfile/text_number.h"
#include "platform/contract.h"
#include "platform/little_endian.h"

namespace {

// Limits that keep hostile files bounded; real files stay far below them.
constexpr int kMaxObjectDepth = 64;
constexpr int kMaxTypeDepth = 16;
constexpr size_t kMaxDimensions = 4;

// The templates whose data the mesh loader reads, and what they contain.
constexpr char kStandardTemplates[] = R"(
template Header { WORD major; WORD minor; DWORD flags; }
template Vector { FLOAT x; FLOAT y; FLOAT z; }
template Coords2d { FLOAT u; FLOAT v; }
template Matrix4x4 { array FLOAT matrix[16]; }
template ColorRGBA { FLOAT red; FLOAT green; FLOAT blue; FLOAT alpha; }
template ColorRGB { FLOAT red; FLOAT green; FLOAT blue; }
template IndexedColor { DWORD index; ColorRGBA indexColor; }
template Boolean { WORD truefalse; }
template Boolean2d { Boolean u; Boolean v; }
template MaterialWrap { Boolean u; Boolean v; }
template TextureFilename { STRING filename; }
template Material { ColorRGBA faceColor; FLOAT power; ColorRGB specularColor; ColorRGB emissiveColor; [...] }
template MeshFace { DWORD nFaceVertexIndices; array DWORD faceVertexIndices[nFaceVertexIndices]; }
template MeshTextureCoords { DWORD nTextureCoords; array Coords2d textureCoords[nTextureCoords]; }
template MeshMaterialList { DWORD nMaterials; DWORD nFaceIndexes; array DWORD faceIndexes[nFaceIndexes]; [Material] }
template MeshNormals {
  DWORD nNormals; array Vector normals[nNormals];
  DWORD nFaceNormals; array MeshFace faceNormals[nFaceNormals];
}
template MeshVertexColors { DWORD nVertexColors; array IndexedColor vertexColors[nVertexColors]; }
template Mesh {
  DWORD nVertices; array Vector vertices[nVertices];
  DWORD nFaces; array MeshFace faces[nFaces];
  [...]
}
template FrameTransformMatrix { Matrix4x4 frameMatrix; }
template Frame { [...] }
)";

bool NameLike(const XToken& t) {
  // Keywords spelt in a name's place are taken as names ("STRING String;").
  return t.kind == XTokenKind::kName ||
         (!t.text.empty() &&
          (t.kind == XTokenKind::kPrimitive || t.kind == XTokenKind::kArray || t.kind == XTokenKind::kTemplate));
}

bool IsSeparator(const XToken& t) { return t.kind == XTokenKind::kSemicolon || t.kind == XTokenKind::kComma; }

bool IsIntegerType(XPrimitive p) { return p != XPrimitive::kFloat && p != XPrimitive::kDouble; }

// The value of a text number as a member of `type` by from_chars; false when it does
// not fit.
bool ConvertByFromChars(XPrimitive type, std::string_view text, double* value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (*begin == '+') ++begin;
  std::from_chars_result result{};
  if (type == XPrimitive::kFloat) {
    float v = 0;
    result = RealFromChars(begin, end, v);
    *value = v;
  } else if (type == XPrimitive::kDouble) {
    result = RealFromChars(begin, end, *value);
  } else {
    int64_t v = 0;
    result = std::from_chars(begin, end, v);
    if (v < INT32_MIN || v > UINT32_MAX) result.ec = std::errc::result_out_of_range;
    *value = static_cast<double>(v);
  }
  return result.ec == std::errc() && result.ptr == end;
}

bool IsSignedType(XPrimitive p) { return p == XPrimitive::kSdword || p == XPrimitive::kSword; }

// A plain decimal such as -0.684363 as a float, from the digits the scan already read;
// false when it is not one. With at most nine digits, together a whole number of at
// most 2^24, one division of exact floats rounds as from_chars does.
constexpr float kTens[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f};

inline bool DecimalFloat(const XTextNumber& number, float* value) {
  if (!number.decimal || number.value > (1u << 24)) return false;
  const float v = static_cast<float>(number.value) / kTens[number.after];
  *value = number.text[0] == '-' ? -v : v;
  return true;
}

// The value of a text number as a member of `type`: its digits when they are all it
// has, else its text; false when it does not fit.
inline bool ConvertTextNumber(XPrimitive type, const XTextNumber& number, double* value) {
  if (number.plain && IsIntegerType(type)) {
    *value = number.value;
    return true;
  }
  float f = 0;
  if (type == XPrimitive::kFloat && DecimalFloat(number, &f)) {
    *value = f;
    return true;
  }
  return ConvertByFromChars(type, number.text, value);
}

// A text number that ConvertTextNumber made, kept as the type it was read as.
void AddTextValue(XPrimitive type, double value, XNumbers* out) {
  if (type == XPrimitive::kFloat) {
    out->AddFloat(static_cast<float>(value));
  } else if (type == XPrimitive::kDouble) {
    out->AddDouble(value);
  } else if (value < 0) {
    out->AddSigned(static_cast<int32_t>(value));
  } else {
    out->AddUnsigned(static_cast<uint32_t>(value));
  }
}

class Parser {
 public:
  Parser(XTokenStream* tokens, XTemplateRegistry* templates, size_t bodySize)
      : tokens(*tokens), templates(*templates), budget(16 * uint64_t{bodySize} + 65536) {}

  bool ParseBody(XFile* out);
  const std::string& Reason() const { return reason; }

 private:
  bool Error(size_t offset, const std::string& what);
  bool Unexpected(const XToken& t, const char* expected);

  bool ParseTemplate();
  bool ParseTemplateMember(XTemplate* declared, std::unordered_map<std::string, int>* memberIndex);
  bool ParseObject(const XToken& type, int depth, std::unique_ptr<XDataObject>* out);
  bool SkipObjectBody(size_t start);
  bool ParseMembers(const XTemplate& type, XDataObject* object, int typeDepth);
  bool ReadNumber(XPrimitive type, XNumbers* out, double* value);
  bool ReadNumbers(XPrimitive type, uint64_t count, XNumbers* out);
  bool ReadString(std::string* value);
  bool TextSeparators();
  uint64_t ReadCountedBinary(uint64_t items, XNumbers* out);
  bool ReadCountedText(uint64_t items, XNumbers* out, uint64_t* read);
  // How the values of the current binary list read as members of `type`.
  XNumberKind ListKind(XPrimitive type) const {
    if (listFloat) return tokens.FloatBits() == 64 ? XNumberKind::kDouble : XNumberKind::kFloat;
    return IsSignedType(type) ? XNumberKind::kSigned : XNumberKind::kUnsigned;
  }

  XTokenStream& tokens;
  XTemplateRegistry& templates;
  std::string reason;
  uint64_t budget;                                 // member values and structures still allowed, against blow-up
  std::vector<uint32_t> sizes[kMaxTypeDepth + 1];  // scalar member values per nesting level
  XFile* file = nullptr;

  // The binary run of numbers being taken apart.
  const uint8_t* list = nullptr;
  uint32_t listLeft = 0;
  bool listFloat = false;
};

bool Parser::Error(size_t offset, const std::string& what) {
  if (reason.empty()) reason = tokens.Where(offset) + ": " + what;
  return false;
}

bool Parser::Unexpected(const XToken& t, const char* expected) {
  if (t.kind == XTokenKind::kError) return Error(t.offset, tokens.ErrorText());
  if (t.kind == XTokenKind::kEnd) return Error(t.offset, std::string("file ends where ") + expected + " should be");
  return Error(t.offset, std::string("expected ") + expected);
}

bool Parser::ParseBody(XFile* out) {
  file = out;
  for (;;) {
    const XToken t = tokens.Next();
    if (t.kind == XTokenKind::kEnd) return true;
    if (t.kind == XTokenKind::kTemplate) {
      if (!ParseTemplate()) return false;
    } else if (NameLike(t)) {
      std::unique_ptr<XDataObject> object;
      if (!ParseObject(t, 0, &object)) return false;
      if (object) out->objects.push_back(std::move(object));
    } else if (!(tokens.Binary() && IsSeparator(t))) {
      return Unexpected(t, "a template or a data object");
    }
  }
}

bool Parser::ParseTemplate() {
  const XToken name = tokens.Next();
  if (!NameLike(name)) return Unexpected(name, "a template name");
  XTemplate declared;
  declared.name = std::string(name.text);
  XToken t = tokens.Next();
  if (t.kind != XTokenKind::kOpenBrace) return Unexpected(t, "'{' after the template name");
  if (tokens.Peek().kind == XTokenKind::kGuid) tokens.Next();

  std::unordered_map<std::string, int> memberIndex;
  for (;;) {
    const XToken& next = tokens.Peek();
    if (next.kind == XTokenKind::kCloseBrace) {
      tokens.Next();
      break;
    }
    if (next.kind == XTokenKind::kOpenBracket) {
      // Which children the template allows; objects are not checked against it.
      tokens.Next();
      for (;;) {
        t = tokens.Next();
        if (t.kind == XTokenKind::kCloseBracket) break;
        if (!(NameLike(t) || t.kind == XTokenKind::kGuid || t.kind == XTokenKind::kDot || IsSeparator(t)))
          return Unexpected(t, "']' closing the template's restrictions");
      }
      t = tokens.Next();
      if (t.kind != XTokenKind::kCloseBrace) return Unexpected(t, "'}' after the template's restrictions");
      break;
    }
    if (!ParseTemplateMember(&declared, &memberIndex)) return false;
  }
  templates.Add(std::move(declared));
  ++file->templatesDeclared;
  return true;
}

bool Parser::ParseTemplateMember(XTemplate* declared, std::unordered_map<std::string, int>* memberIndex) {
  XToken t = tokens.Next();
  const bool array = t.kind == XTokenKind::kArray && tokens.Peek().kind != XTokenKind::kSemicolon;
  if (array) t = tokens.Next();

  XMember member;
  if (t.kind == XTokenKind::kPrimitive) {
    member.primitive = t.primitive;
  } else if (t.kind == XTokenKind::kName) {
    member.typeName = std::string(t.text);
  } else {
    return Unexpected(t, "a member type");
  }
  if (NameLike(tokens.Peek())) member.name = std::string(tokens.Next().text);

  while (array || !member.dimensions.empty()) {
    t = tokens.Next();
    if (t.kind == XTokenKind::kSemicolon && !member.dimensions.empty()) break;
    if (t.kind != XTokenKind::kOpenBracket) return Unexpected(t, "'[' with the array's size");
    if (member.dimensions.size() == kMaxDimensions) return Error(t.offset, "array has too many dimensions");
    const XToken size = tokens.Next();
    XArrayDimension dimension;
    if (size.kind == XTokenKind::kInteger) {
      if (tokens.Binary()) {
        dimension.fixed = size.value;
      } else {
        const auto [end, ec] = std::from_chars(size.text.data(), size.text.data() + size.text.size(), dimension.fixed);
        if (ec != std::errc() || end != size.text.data() + size.text.size())
          return Error(size.offset, "array size is not a count");
      }
    } else if (NameLike(size)) {
      auto found = memberIndex->find(std::string(size.text));
      if (found == memberIndex->end()) return Error(size.offset, "array size names no earlier member");
      const XMember& source = declared->members[found->second];
      if (source.Nested() || !source.dimensions.empty() || !IsIntegerType(source.primitive) ||
          source.primitive == XPrimitive::kString || source.primitive == XPrimitive::kVoid)
        return Error(size.offset, "array size names a member that is not a single integer");
      dimension.member = found->second;
    } else {
      return Unexpected(size, "the array's size");
    }
    t = tokens.Next();
    if (t.kind != XTokenKind::kCloseBracket) return Unexpected(t, "']' after the array's size");
    member.dimensions.push_back(dimension);
  }
  if (member.dimensions.empty()) {
    t = tokens.Next();
    if (t.kind != XTokenKind::kSemicolon) return Unexpected(t, "';' after the member");
  }
  if (!member.name.empty()) memberIndex->emplace(member.name, static_cast<int>(declared->members.size()));
  declared->members.push_back(std::move(member));
  return true;
}

// Called with the template's name read. Objects of undeclared templates are
// read over to their closing brace and leave `out` null.
bool Parser::ParseObject(const XToken& type, int depth, std::unique_ptr<XDataObject>* out) {
  if (depth > kMaxObjectDepth) return Error(type.offset, "data objects nest too deeply");
  std::string name;
  if (NameLike(tokens.Peek())) name = std::string(tokens.Next().text);
  if (tokens.Peek().kind == XTokenKind::kGuid) tokens.Next();
  const XToken open = tokens.Next();
  if (open.kind != XTokenKind::kOpenBrace) return Unexpected(open, "'{' opening the data object");
  if (tokens.Peek().kind == XTokenKind::kGuid) tokens.Next();

  const XTemplate* declared = templates.Find(type.text);
  if (declared == nullptr) {
    ++file->objectsSkipped;
    return SkipObjectBody(open.offset);
  }

  auto object = std::make_unique<XDataObject>();
  object->templateName = declared->name;
  object->name = std::move(name);
  if (!ParseMembers(*declared, object.get(), 0)) return false;
  if (listLeft > 0) return Error(open.offset, "a list holds more values than the object's members");

  for (;;) {
    const XToken t = tokens.Next();
    if (t.kind == XTokenKind::kCloseBrace) break;
    if (t.kind == XTokenKind::kOpenBrace) {
      XDataObject::Child child;
      bool named = false;
      if (NameLike(tokens.Peek())) {
        child.reference = std::string(tokens.Next().text);
        named = true;
      }
      if (tokens.Peek().kind == XTokenKind::kGuid) {
        tokens.Next();
        named = true;
      }
      const XToken close = tokens.Next();
      if (!named || close.kind != XTokenKind::kCloseBrace) return Unexpected(close, "a reference '{ Name }'");
      object->children.push_back(std::move(child));
    } else if (NameLike(t)) {
      XDataObject::Child child;
      if (!ParseObject(t, depth + 1, &child.object)) return false;
      if (child.object) object->children.push_back(std::move(child));
    } else if (!IsSeparator(t)) {
      return Unexpected(t, "'}' closing the data object");
    }
  }
  *out = std::move(object);
  return true;
}

bool Parser::SkipObjectBody(size_t start) {
  size_t open = 1;
  while (open > 0) {
    const XToken t = tokens.Next();
    if (t.kind == XTokenKind::kError) return Error(t.offset, tokens.ErrorText());
    if (t.kind == XTokenKind::kEnd) return Error(start, "data object without its closing '}'");
    if (t.kind == XTokenKind::kOpenBrace) ++open;
    if (t.kind == XTokenKind::kCloseBrace) --open;
  }
  return true;
}

bool Parser::ParseMembers(const XTemplate& type, XDataObject* object, int typeDepth) {
  if (typeDepth > kMaxTypeDepth) return Error(tokens.Peek().offset, "template '" + type.name + "' nests too deeply");
  std::vector<uint32_t>& scalars = sizes[typeDepth];
  scalars.assign(type.members.size(), 0);

  for (size_t i = 0; i < type.members.size(); ++i) {
    const XMember& member = type.members[i];
    // Every member costs, even an empty array, so no template can make work from nothing.
    if (budget == 0) return Error(tokens.Peek().offset, "data object holds more structure than the file can");
    --budget;
    uint64_t count = 1;
    for (const XArrayDimension& d : member.dimensions) {
      const uint64_t size = d.member >= 0 ? scalars[d.member] : d.fixed;
      uint64_t total = 0;
      if (__builtin_mul_overflow(count, size, &total) || total > budget)
        return Error(tokens.Peek().offset, "array of member '" + member.name + "' is too large");
      count = total;
    }
    const XTemplate* nested = nullptr;
    if (member.Nested()) {
      nested = templates.Find(member.typeName);
      if (nested == nullptr)
        return Error(tokens.Peek().offset,
                     "member '" + member.name + "' has the undeclared type '" + member.typeName + "'");
    } else if (member.primitive == XPrimitive::kVoid) {
      return Error(tokens.Peek().offset, "member '" + member.name + "' has no type");
    }

    // Runs of plain numbers, the bulk of every mesh, are read in one go.
    const bool run = member.primitive != XPrimitive::kString && !member.dimensions.empty() &&
                     (nested == nullptr || nested->flatCount > 0);
    if (run) {
      const uint64_t values = nested ? count * nested->flatCount : count;
      if (values > budget) return Error(tokens.Peek().offset, "array of member '" + member.name + "' is too large");
      budget -= values;
      if (!ReadNumbers(nested ? nested->flatPrimitive : member.primitive, values, &object->numbers)) return false;
      continue;
    }

    for (uint64_t k = 0; k < count; ++k) {
      if (nested != nullptr && nested->counted && typeDepth < kMaxTypeDepth) {
        uint64_t read = 0;
        if (tokens.Binary()) {
          read = ReadCountedBinary(count - k, &object->numbers);
        } else if (!ReadCountedText(count - k, &object->numbers, &read)) {
          return false;
        }
        k += read;
        if (k == count) break;
      }
      if (budget == 0) return Error(tokens.Peek().offset, "data object holds more structure than the file can");
      --budget;
      if (nested != nullptr) {
        if (!ParseMembers(*nested, object, typeDepth + 1)) return false;
        // The nested call reused the deeper level only; ours is intact.
      } else if (member.primitive == XPrimitive::kString) {
        std::string value;
        if (!ReadString(&value)) return false;
        object->strings.push_back(std::move(value));
      } else {
        double value = 0;
        if (!ReadNumber(member.primitive, &object->numbers, &value)) return false;
        if (member.dimensions.empty())
          scalars[i] = value > 0 && value < 4294967296.0 ? static_cast<uint32_t>(value) : 0;
      }
    }
  }
  return true;
}

bool Parser::ReadNumber(XPrimitive type, XNumbers* out, double* value) {
  if (tokens.Binary()) {
    while (listLeft == 0) {
      const XToken& t = tokens.Peek();
      if (IsSeparator(t)) {
        tokens.Skip();
        continue;
      }
      if (t.kind == XTokenKind::kInteger) {
        if (IsSignedType(type)) {
          *value = static_cast<int32_t>(t.value);
          out->AddSigned(static_cast<int32_t>(t.value));
        } else {
          *value = t.value;
          out->AddUnsigned(t.value);
        }
        tokens.Skip();
        return true;
      }
      if (t.kind != XTokenKind::kIntegerList && t.kind != XTokenKind::kFloatList) return Unexpected(t, "a number");
      list = t.List();
      listLeft = t.value;
      listFloat = t.kind == XTokenKind::kFloatList;
      tokens.Skip();
    }
    if (listFloat && IsIntegerType(type)) return Error(tokens.Peek().offset, "float list where integers belong");
    const XNumberKind kind = ListKind(type);
    out->AddList(list, 1, kind);
    if (kind == XNumberKind::kDouble) {
      std::memcpy(value, list, 8);
    } else if (kind == XNumberKind::kFloat) {
      float v;
      std::memcpy(&v, list, 4);
      *value = v;
    } else {
      uint32_t v;
      std::memcpy(&v, list, 4);
      *value = kind == XNumberKind::kSigned ? static_cast<int32_t>(v) : v;
    }
    list += XNumberWidth(kind);
    --listLeft;
    return true;
  }

  // The value and its separators straight from the text when they are plain.
  const bool integers = IsIntegerType(type);
  if (tokens.TextNumberRun(1, [&](const XTextNumber& number) {
        return !(number.fraction && integers) && ConvertTextNumber(type, number, value);
      }) == 1) {
    AddTextValue(type, *value, out);
    return true;
  }
  const XToken& t = tokens.Peek();
  if (t.kind != XTokenKind::kInteger && t.kind != XTokenKind::kFloat) return Unexpected(t, "a number");
  if (t.kind == XTokenKind::kFloat && integers) return Error(t.offset, "expected an integer");
  const XTextNumber number = ScanTextNumber(reinterpret_cast<const uint8_t*>(t.text.data()), 0, t.text.size());
  DROVIK_ASSERT(number.text.size() == t.text.size(), "the scanner takes a number token otherwise than the tokens");
  if (!ConvertTextNumber(type, number, value)) return Error(t.offset, "number out of range");
  AddTextValue(type, *value, out);
  tokens.Skip();
  return TextSeparators();
}

bool Parser::ReadNumbers(XPrimitive type, uint64_t count, XNumbers* out) {
  if (!tokens.Binary()) {
    // Room for what the rest of the body can hold, never for what a count claims.
    out->Reserve(static_cast<size_t>(std::min<uint64_t>(count, tokens.Left() / 2)));
  }
  while (count > 0) {
    if (tokens.Binary() && listLeft > 0) {
      // The list's values stay where they are, as far as it lasts.
      const uint64_t take = std::min<uint64_t>(count, listLeft);
      if (listFloat && IsIntegerType(type)) return Error(tokens.Peek().offset, "float list where integers belong");
      const XNumberKind kind = ListKind(type);
      out->AddList(list, static_cast<size_t>(take), kind);
      list += take * XNumberWidth(kind);
      listLeft -= static_cast<uint32_t>(take);
      count -= take;
      continue;
    }
    if (!tokens.Binary()) {
      // Whole runs straight from the text; whatever the run cannot take goes token by token.
      const bool integers = IsIntegerType(type);
      const bool floats = type == XPrimitive::kFloat;
      const uint64_t taken = tokens.TextNumberRun(count, [&](const XTextNumber& number) {
        // Most floats are plain decimals: straight in, without a double between.
        float f = 0;
        if (floats && DecimalFloat(number, &f)) {
          out->AddFloat(f);
          return true;
        }
        double value = 0;
        if ((number.fraction && integers) || !ConvertTextNumber(type, number, &value)) return false;
        AddTextValue(type, value, out);
        return true;
      });
      DROVIK_ASSERT(taken <= count, "a run took more numbers than it was asked for");
      count -= taken;
      if (count == 0) break;
    }
    double value = 0;
    if (!ReadNumber(type, out, &value)) return false;
    --count;
  }
  return true;
}

// Whole items of a counted template (count, then that many values) from the
// current integer list, at the cost the member-by-member reading charges each:
// the item, its two members, the count and the values. Stops at an item that
// the list or the budget cannot hold, for that reading to deal with. Returns
// how many items it read.
uint64_t Parser::ReadCountedBinary(uint64_t items, XNumbers* out) {
  constexpr uint64_t kItemCost = 4;
  if (listFloat || listLeft == 0) return 0;
  uint64_t done = 0;
  size_t used = 0;
  while (done < items && used < listLeft) {
    const uint64_t n = ReadLittleEndian32(list + 4 * used);
    if (n >= listLeft - used || budget < kItemCost + n) break;
    budget -= kItemCost + n;
    used += 1 + static_cast<size_t>(n);
    ++done;
  }
  DROVIK_ASSERT(used <= listLeft, "counted items run past their integer list");
  out->AddList(list, used, XNumberKind::kUnsigned);
  list += 4 * used;
  listLeft -= static_cast<uint32_t>(used);
  return done;
}

// As ReadCountedBinary, from the text: whole items in one run of numbers. An
// item the run stops inside is finished value by value, as the member-by-member
// reading would go on with it.
bool Parser::ReadCountedText(uint64_t items, XNumbers* out, uint64_t* read) {
  constexpr uint64_t kItemCost = 4;
  uint64_t done = 0;
  uint64_t left = 0;  // values still due in the item being read
  bool inside = false;
  // Room for triangles, as far as the rest of the body can hold them: growing by
  // doubling would copy and touch twice the memory.
  out->Reserve(static_cast<size_t>(std::min<uint64_t>(items * 4, tokens.Left() / 2)));
  // Takes a value of `count` (a count when no item is open); false where the run must stop.
  auto step = [&](uint64_t count) {
    if (!inside) {
      if (done == items || budget < kItemCost + count) return false;
      budget -= kItemCost + count;
      left = count;
      inside = count > 0;
      done += !inside;
    } else {
      inside = --left > 0;
      done += !inside;
    }
    return true;
  };
  tokens.TextNumberRun(UINT64_MAX, [&](const XTextNumber& number) {
    // Plain digits, nearly every value here, go straight in, without a double between.
    if (number.plain) {
      if (!step(number.value)) return false;
      out->AddUnsigned(number.value);
      return true;
    }
    double value = 0;
    if (number.fraction || !ConvertTextNumber(XPrimitive::kDword, number, &value)) return false;
    // A count that is not positive sizes the array as zero.
    if (!step(value > 0 ? static_cast<uint64_t>(value) : 0)) return false;
    AddTextValue(XPrimitive::kDword, value, out);
    return true;
  });
  if (inside) {
    if (!ReadNumbers(XPrimitive::kDword, left, out)) return false;
    ++done;
  }
  DROVIK_ASSERT(done <= items, "more counted items read than there are");
  *read = done;
  return true;
}

bool Parser::ReadString(std::string* value) {
  XToken t = tokens.Next();
  while (tokens.Binary() && IsSeparator(t)) t = tokens.Next();
  if (t.kind != XTokenKind::kString) return Unexpected(t, "a string");
  *value = std::string(t.text);
  return tokens.Binary() || TextSeparators();
}

// Every text value is followed by ';' or ',', in runs such as ";;" or ";,";
// two commas in a row leave out a value.
bool Parser::TextSeparators() {
  bool any = false;
  bool lastComma = false;
  while (IsSeparator(tokens.Peek())) {
    const bool comma = tokens.Peek().kind == XTokenKind::kComma;
    if (comma && lastComma) return Error(tokens.Peek().offset, "two commas in a row leave out a value");
    lastComma = comma;
    any = true;
    tokens.Skip();
  }
  if (!any) return Unexpected(tokens.Peek(), "';' or ',' after the value");
  return true;
}

}  // namespace

const XTemplateRegistry& XTemplateRegistry::Standard() {
  static const XTemplateRegistry standard = [] {
    XTemplateRegistry registry;
    XFile scratch;
    std::string ignored;
    const auto* text = reinterpret_cast<const uint8_t*>(kStandardTemplates);
    XTokenStream tokens(text, sizeof kStandardTemplates - 1, false, 32, 0);
    Parser parser(&tokens, &registry, sizeof kStandardTemplates);
    parser.ParseBody(&scratch);
    return registry;
  }();
  return standard;
}

const XTemplate* XTemplateRegistry::Find(std::string_view name) const {
  auto found = byName.find(ascii::Lower(name));
  return found == byName.end() ? nullptr : &templates[found->second];
}

void XTemplateRegistry::Add(XTemplate declared) {
  declared.flatCount = 0;
  declared.flatPrimitive = XPrimitive::kVoid;
  declared.counted = false;
  bool flat = !declared.members.empty();
  for (const XMember& m : declared.members) {
    flat = flat && !m.Nested() && m.dimensions.empty() && m.primitive != XPrimitive::kString &&
           m.primitive != XPrimitive::kVoid && m.primitive == declared.members[0].primitive;
  }
  if (flat) {
    declared.flatPrimitive = declared.members[0].primitive;
    declared.flatCount = static_cast<uint32_t>(declared.members.size());
  }
  const std::vector<XMember>& m = declared.members;
  declared.counted = m.size() == 2 && !m[0].Nested() && m[0].primitive == XPrimitive::kDword &&
                     m[0].dimensions.empty() && !m[1].Nested() && m[1].primitive == XPrimitive::kDword &&
                     m[1].dimensions.size() == 1 && m[1].dimensions[0].member == 0;
  const std::string key = ascii::Lower(declared.name);
  auto found = byName.find(key);
  if (found != byName.end()) {
    templates[found->second] = std::move(declared);
    return;
  }
  byName.emplace(key, templates.size());
  templates.push_back(std::move(declared));
}

bool ParseXFile(const uint8_t* data, size_t size, XTemplateRegistry* templates, XFile* out, std::string* reason) {
  *out = XFile{};
  if (size > 0xFFFFFFFFu) {
    if (reason) *reason = "file is too large";
    return false;
  }
  std::string why;
  auto fail = [&](const std::string& text) {
    if (reason) *reason = text;
    return false;
  };
  if (size < XFileHeader::kSize) return fail("file is shorter than the 16-byte .x header");
  if (!ParseXFileHeader(data, size, &out->header)) return fail("not a .x file of a version and format we read");

  const uint8_t* body = data + XFileHeader::kSize;
  size_t bodySize = size - XFileHeader::kSize;
  if (out->header.Compressed()) {
    if (!InflateMsZip(body, bodySize, &out->body, &why)) return fail(why);
  } else if (out->header.Binary()) {
    out->body.assign(body, body + bodySize);  // the objects' lists will point into it
  }
  if (out->header.Binary() || out->header.Compressed()) {
    body = out->body.data();
    bodySize = out->body.size();
  }

  XTokenStream tokens(body, bodySize, out->header.Binary(), out->header.floatBits,
                      out->header.Compressed() ? 0 : XFileHeader::kSize);
  Parser parser(&tokens, templates, bodySize);
  if (!parser.ParseBody(out)) {
    const std::string text = parser.Reason();
    *out = XFile{};
    return fail(text);
  }
  return true;
}
