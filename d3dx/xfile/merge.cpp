#include "d3dx/xfile/merge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "d3dx/ascii.h"
#include "d3dx/mesh/fvf_layout.h"
#include "d3dx/slices.h"
#include "platform/contract.h"
#include "platform/little_endian.h"

namespace {

// Indices are 32-bit with 0xFFFFFFFF kept free as "none".
constexpr uint64_t kMaxVertices = 0xFFFFFFFEu;
constexpr uint32_t kNoNormal = 0xFFFFFFFFu;
constexpr uint32_t kNoMaterial = 0xFFFFFFFFu;

bool Is(const XDataObject& o, const char* templateName) {
  return ascii::SameIgnoringCase(o.templateName, templateName);
}

const XDataObject* FirstChild(const XDataObject& o, const char* templateName) {
  for (const XDataObject::Child& c : o.children)
    if (c.object && Is(*c.object, templateName)) return c.object.get();
  return nullptr;
}

using Numbers = XNumbers::Reader;

struct Polygons {
  std::vector<uint32_t> start;    // per face: where its corners begin in `corners`; one more at the end
  std::vector<uint32_t> corners;  // vertex (or normal) indices
  uint32_t Size(size_t face) const { return start[face + 1] - start[face]; }
};

bool ReadPolygons(Numbers* n, uint32_t indexLimit, Polygons* out) {
  uint32_t faces = 0;
  if (!n->CountOf(&faces, 1)) return false;
  out->start.reserve(size_t{faces} + 1);
  out->corners.reserve(size_t{faces} * 3);  // faces is bounded by the numbers left, so this is too
  out->start.push_back(0);
  for (uint32_t f = 0; f < faces;) {
    // Whole faces straight from a run of the file's unsigned values.
    size_t available = 0;
    if (const uint8_t* run = n->UnsignedRun(&available)) {
      // Room for triangles first; the run bounds the corners it can give, so room for
      // them all is room enough.
      size_t filled = out->corners.size();
      out->corners.resize(filled + std::min<size_t>(available, size_t{faces - f} * 3));
      size_t used = 0;
      bool bad = false;
      for (; f < faces && used < available; ++f) {
        const uint32_t count = ReadLittleEndian32(run + 4 * used);
        if (count >= available - used) break;
        if (filled + count > out->corners.size()) out->corners.resize(filled + available - used);
        uint32_t* to = out->corners.data() + filled;
        for (uint32_t k = 0; k < count; ++k) {
          to[k] = ReadLittleEndian32(run + 4 * (used + 1 + k));
          bad |= to[k] >= indexLimit;
        }
        filled += count;
        out->start.push_back(static_cast<uint32_t>(filled));
        used += 1 + count;
      }
      out->corners.resize(filled);
      if (bad) return false;
      n->Pass(used);
      if (used > 0) continue;
    }
    uint32_t count = 0;
    if (!n->CountOf(&count, 1)) return false;
    const size_t before = out->corners.size();
    out->corners.resize(before + count);
    if (!n->Indices(out->corners.data() + before, count, indexLimit)) return false;
    out->start.push_back(static_cast<uint32_t>(out->corners.size()));
    ++f;
  }
  return true;
}

bool IsIdentity(const Mat4& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m.m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
  return true;
}

// A vertex with one particular normal; +0 and -0 count as the same value.
struct CopyKey {
  uint32_t vertex, x, y, z;
  bool operator==(const CopyKey&) const = default;
};

struct CopyKeyHash {
  size_t operator()(const CopyKey& k) const {
    uint64_t h = k.vertex;
    for (uint32_t part : {k.x, k.y, k.z}) h = (h ^ part) * 0x100000001B3ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

CopyKey KeyOf(uint32_t vertex, const Vec3& normal) {
  auto bits = [](float f) {
    f += 0.0f;
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
  };
  return {vertex, bits(normal.x), bits(normal.y), bits(normal.z)};
}

// Per corner of one mesh, its output vertex: the mesh's own (base + vertex) when
// its normal equals the one the vertex met first, else the copy made for that
// vertex and normal. Copies are numbered from base + vertexCount in the order of
// the corners that first need them. Corners are looked at vertex by vertex, so
// that only the few normals of one vertex are compared.
void SettleCorners(std::vector<uint32_t>* corners, const std::vector<uint32_t>& normalOf,
                   const std::vector<Vec3>& normals, uint32_t vertexCount, size_t base,
                   std::vector<uint32_t>* firstNormal, std::vector<uint32_t>* copyOf,
                   std::vector<uint32_t>* copyNormal) {
  std::vector<uint32_t>& corner = *corners;
  const size_t count = corner.size();
  // Most meshes give each vertex one normal: then one pass settles every corner.
  firstNormal->assign(vertexCount, kNoNormal);
  size_t settled = 0;
  for (; settled < count; ++settled) {
    uint32_t& first = (*firstNormal)[corner[settled]];
    if (first == kNoNormal) {
      first = normalOf[settled];
    } else if (!(normals[normalOf[settled]] == normals[first])) {
      break;
    }
  }
  if (settled == count) {
    for (uint32_t& c : corner) c += static_cast<uint32_t>(base);
    return;
  }
  std::vector<uint32_t> start(size_t{vertexCount} + 1, 0);  // each vertex's corners, in corner order
  for (uint32_t v : corner) ++start[size_t{v} + 1];
  for (size_t v = 0; v < vertexCount; ++v) start[v + 1] += start[v];
  std::vector<uint32_t> byVertex(count);
  {
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (size_t k = 0; k < count; ++k) byVertex[next[corner[k]]++] = static_cast<uint32_t>(k);
  }
  // Per corner, the earlier corner whose output it shares, or itself when it is the
  // first of its vertex or needs a new copy. Vertices are independent here, so they
  // are shared between threads.
  constexpr size_t kFewNormals = 16;
  std::vector<uint32_t> same(count);
  firstNormal->assign(vertexCount, kNoNormal);
  InSlicesThatAllocate(vertexCount, [&](uint32_t from, uint32_t to, uint32_t) {
    std::vector<uint32_t> makers;
    std::unordered_map<CopyKey, uint32_t, CopyKeyHash> many;
    for (uint32_t v = from; v < to; ++v) {
      if (start[v] == start[v + 1]) continue;
      const uint32_t first = byVertex[start[v]];
      same[first] = first;
      (*firstNormal)[v] = normalOf[first];
      const Vec3& own = normals[normalOf[first]];
      makers.clear();
      if (!many.empty()) many.clear();
      for (uint32_t i = start[v] + 1; i < start[v + 1]; ++i) {
        const uint32_t k = byVertex[i];
        const Vec3& normal = normals[normalOf[k]];
        if (normal == own) {
          same[k] = first;
          continue;
        }
        const CopyKey key = KeyOf(v, normal);
        uint32_t found = k;
        if (makers.size() < kFewNormals) {
          for (uint32_t m : makers)
            if (KeyOf(v, normals[normalOf[m]]) == key) found = m;
          if (found == k) makers.push_back(k);
          if (makers.size() == kFewNormals)
            for (uint32_t m : makers) many.emplace(KeyOf(v, normals[normalOf[m]]), m);
        } else {
          found = many.try_emplace(key, k).first->second;
        }
        same[k] = found;
      }
    }
  });
  // Outputs in corner order, so that copies are numbered as they are first needed.
  for (size_t k = 0; k < count; ++k) {
    const uint32_t v = corner[k];
    if (same[k] != k) {
      corner[k] = corner[same[k]];
    } else if (byVertex[start[v]] == k) {
      corner[k] = static_cast<uint32_t>(base + v);
    } else {
      corner[k] = static_cast<uint32_t>(base + vertexCount + copyOf->size());
      copyOf->push_back(v);
      copyNormal->push_back(normalOf[k]);
    }
  }
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

D3DCOLOR ToColor(float r, float g, float b, float a) {
  auto byte = [](float v) { return static_cast<D3DCOLOR>(std::lround(Clamp01(v) * 255.0f)); };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

D3DMATERIAL8 DefaultMaterial() {
  D3DMATERIAL8 m{};
  m.Diffuse = {0.5f, 0.5f, 0.5f, 0.0f};
  return m;
}

class Merger {
 public:
  Merger(const XFile& file, XMergedMesh* out) : file(file), out(*out) {}

  bool Run() {
    for (const auto& o : file.objects)
      if (Is(*o, "Material") && !o->name.empty()) namedMaterials.emplace(o->name, o.get());
    // The vertex layout first, then every mesh checked, then written in place.
    for (const auto& o : file.objects) Survey(*o);
    layout = LayoutOf(out.fvf);
    const Mat4 identity = IdentityMatrix();
    for (const auto& o : file.objects) {
      if (Is(*o, "Mesh") && !AddMesh(*o, identity)) return false;
      if (Is(*o, "Frame") && !AddFrame(*o, identity)) return false;
    }
    if (out.meshCount == 0) return Fail("file holds no mesh");
    if (plannedTriangles == 0) return Fail("the file's meshes hold no faces");
    SetVertexCount(plannedVertices);
    out.indices.resize(3 * plannedTriangles);
    out.attributes.resize(plannedTriangles);
    size_t triangle = 0;
    for (const MeshPlan& plan : plans) {
      WriteMesh(plan, triangle);
      triangle += plan.triangles;
    }
    for (uint32_t v : out.indices) DROVIK_ASSERT(v < out.vertexCount, "a merged corner names no merged vertex");
    return true;
  }

  std::string reason;

 private:
  bool Fail(std::string why) {
    reason = std::move(why);
    return false;
  }
  bool Bad(const XDataObject& o, const std::string& what) {
    return Fail(o.templateName + (o.name.empty() ? "" : " '" + o.name + "'") + ": " + what);
  }

  // The components of the meshes that AddMesh will take: normals from a mesh with
  // a normal list, uvs and colours from one with vertices and a list of them.
  void Survey(const XDataObject& o) {
    if (Is(o, "Frame")) {
      for (const XDataObject::Child& c : o.children)
        if (c.object) Survey(*c.object);
      return;
    }
    if (!Is(o, "Mesh")) return;
    uint32_t vertexCount = 0;
    Numbers n(o.numbers);
    const bool vertices = n.Count(&vertexCount) && vertexCount > 0;
    if (FirstChild(o, "MeshNormals")) out.fvf |= D3DFVF_NORMAL;
    if (vertices && FirstChild(o, "MeshTextureCoords")) out.fvf |= D3DFVF_TEX1;
    if (vertices && FirstChild(o, "MeshVertexColors")) out.fvf |= D3DFVF_DIFFUSE;
  }

  BYTE* Vertex(size_t v) { return out.vertices.data() + v * layout.stride; }
  // `count` vertices, zeroed.
  void SetVertexCount(size_t count) {
    out.vertices.resize(count * layout.stride);
    out.vertexCount = count;
  }

  // A matrix places what follows it in the frame, on top of the matrices before it,
  // as if it opened a child frame there.
  bool AddFrame(const XDataObject& frame, const Mat4& parent) {
    Mat4 world = parent;
    for (const XDataObject::Child& c : frame.children) {
      if (!c.object) continue;
      if (Is(*c.object, "FrameTransformMatrix")) {
        Mat4 local;
        Numbers n(c.object->numbers);
        for (int i = 0; i < 16; ++i)
          if (!n.Float(&local.m[i / 4][i % 4])) return Bad(*c.object, "matrix has fewer than 16 values");
        const Mat4 outer = world;
        D3DXMatrixMultiply(&world, &local, &outer);  // row vectors: the new matrix, then those before it
      }
      if (Is(*c.object, "Mesh") && !AddMesh(*c.object, world)) return false;
      if (Is(*c.object, "Frame") && !AddFrame(*c.object, world)) return false;
    }
    return true;
  }

  bool ReadMaterial(const XDataObject& o, XMeshMaterial* m) {
    Numbers n(o.numbers);
    D3DMATERIAL8& d = m->material;
    d = D3DMATERIAL8{};
    if (!(n.Float(&d.Diffuse.r) && n.Float(&d.Diffuse.g) && n.Float(&d.Diffuse.b) && n.Float(&d.Diffuse.a) &&
          n.Float(&d.Power) && n.Float(&d.Specular.r) && n.Float(&d.Specular.g) && n.Float(&d.Specular.b) &&
          n.Float(&d.Emissive.r) && n.Float(&d.Emissive.g) && n.Float(&d.Emissive.b)))
      return Bad(o, "material has fewer than 11 values");
    d.Specular.a = 1.0f;
    d.Emissive.a = 1.0f;
    m->textureFilename.clear();
    const XDataObject* texture = FirstChild(o, "TextureFilename");
    if (texture && !texture->strings.empty()) m->textureFilename = texture->strings[0];
    return true;
  }

  // The materials of one mesh and the material of each of its faces; no materials
  // when the mesh has none of its own.
  bool ReadMaterials(const XDataObject& mesh, size_t faces, std::vector<XMeshMaterial>* materials,
                     std::vector<uint32_t>* faceMaterial) {
    faceMaterial->assign(faces, 0);
    const XDataObject* list = FirstChild(mesh, "MeshMaterialList");
    uint32_t count = 0;
    uint32_t given = 0;
    Numbers n(list ? list->numbers : mesh.numbers);
    if (list && !(n.Count(&count) && n.CountOf(&given, 1))) return Bad(*list, "counts are missing");
    if (list == nullptr || count == 0) return true;
    for (const XDataObject::Child& c : list->children) {
      if (materials->size() == count) break;
      const XDataObject* source = c.object.get();
      if (source == nullptr) {
        auto found = namedMaterials.find(c.reference);
        if (found == namedMaterials.end()) return Bad(*list, "reference {" + c.reference + "} names no material");
        source = found->second;
      }
      if (!Is(*source, "Material")) continue;
      XMeshMaterial m;
      if (!ReadMaterial(*source, &m)) return false;
      materials->push_back(std::move(m));
    }
    if (materials->size() < count)
      return Bad(*list, "names " + std::to_string(count) + " materials but holds " + std::to_string(materials->size()));
    // Faces past the list take its last entry: a single entry colours them all.
    uint32_t index = 0;
    for (size_t f = 0; f < faces; ++f) {
      if (f < given && !n.Count(&index)) return Bad(*list, "face material index is missing");
      if (index >= count) return Bad(*list, "face material index past its materials");
      (*faceMaterial)[f] = index;
    }
    return true;
  }

  // A mesh checked and its corners settled, written once every mesh is, so that
  // the vertices are allocated once.
  struct MeshPlan {
    MeshPlan(const XDataObject& mesh, const Mat4& world, const Numbers& positions, uint32_t vertexCount)
        : mesh(mesh), world(world), positions(positions), vertexCount(vertexCount) {}
    const XDataObject& mesh;
    Mat4 world;
    Numbers positions;
    uint32_t vertexCount;
    size_t base = 0;  // its first output vertex
    Polygons faces;   // corners as output vertices
    std::vector<Vec3> normals;
    std::vector<uint32_t> firstNormal;         // per vertex, the normal it has
    std::vector<uint32_t> copyOf, copyNormal;  // per copy, its vertex and its normal
    const XDataObject* uvData = nullptr;
    const XDataObject* colorData = nullptr;
    std::vector<uint32_t> faceMaterial;
    uint32_t materialBase = 0;
    size_t triangles = 0;
  };

  bool AddMesh(const XDataObject& mesh, const Mat4& world) {
    Numbers n(mesh.numbers);
    uint32_t vertexCount = 0;
    if (!n.CountOf(&vertexCount, 3)) return Bad(mesh, "vertex count exceeds the vertices given");
    MeshPlan& plan = plans.emplace_back(mesh, world, n, vertexCount);
    n.Pass(size_t{vertexCount} * 3);
    Polygons& faces = plan.faces;
    if (!ReadPolygons(&n, vertexCount, &faces)) return Bad(mesh, "faces are malformed or index past the vertices");
    const size_t faceCount = faces.start.size() - 1;

    // Optional per-corner normals with their own face list.
    Polygons normalFaces;
    const XDataObject* normalData = FirstChild(mesh, "MeshNormals");
    if (normalData) {
      Numbers nn(normalData->numbers);
      uint32_t normalCount = 0;
      if (!nn.CountOf(&normalCount, 3)) return Bad(*normalData, "normal count exceeds the normals given");
      plan.normals.resize(normalCount);
      nn.Floats(reinterpret_cast<uint8_t*>(plan.normals.data()), 3, normalCount, sizeof(Vec3));
      if (!ReadPolygons(&nn, normalCount, &normalFaces))
        return Bad(*normalData, "faces are malformed or index past the normals");
      if (normalFaces.start.size() - 1 != faceCount) return Bad(*normalData, "face count differs from the mesh's");
      for (size_t f = 0; f < faceCount; ++f)
        if (normalFaces.Size(f) != faces.Size(f)) return Bad(*normalData, "a face's corners differ from the mesh's");
    }

    if ((plan.uvData = FirstChild(mesh, "MeshTextureCoords"))) {
      Numbers nu(plan.uvData->numbers);
      uint32_t uvCount = 0;
      if (!nu.CountOf(&uvCount, 2) || uvCount != vertexCount)
        return Bad(*plan.uvData, "texture coordinate count differs from the vertex count");
    }

    if ((plan.colorData = FirstChild(mesh, "MeshVertexColors"))) {
      Numbers nc(plan.colorData->numbers);
      uint32_t colorCount = 0;
      if (!nc.CountOf(&colorCount, 5)) return Bad(*plan.colorData, "colour count exceeds the colours given");
      for (uint32_t i = 0; i < colorCount; ++i) {
        uint32_t index = 0;
        if (!nc.Count(&index) || index >= vertexCount) return Bad(*plan.colorData, "colour index past the vertices");
        nc.Pass(4);
      }
    }

    std::vector<XMeshMaterial> materials;
    if (!ReadMaterials(mesh, faceCount, &materials, &plan.faceMaterial)) return false;

    plan.base = plannedVertices;
    if (plan.base + uint64_t{vertexCount} + faces.corners.size() > kMaxVertices) return Bad(mesh, "too many vertices");
    // Each corner's output vertex: the mesh's own, or a copy of it for a corner whose
    // normal differs from the one its vertex had first. Copies follow the mesh's vertices.
    if (normalData) {
      SettleCorners(&faces.corners, normalFaces.corners, plan.normals, vertexCount, plan.base, &plan.firstNormal,
                    &plan.copyOf, &plan.copyNormal);
    } else {
      for (uint32_t& c : faces.corners) c += static_cast<uint32_t>(plan.base);
    }
    plannedVertices += vertexCount + plan.copyOf.size();
    for (size_t f = 0; f < faceCount; ++f) plan.triangles += faces.Size(f) > 2 ? faces.Size(f) - 2 : 0;
    plannedTriangles += plan.triangles;
    // Meshes without materials of their own share one default, placed where the first of them stands.
    if (materials.empty()) {
      if (sharedDefault == kNoMaterial) {
        sharedDefault = static_cast<uint32_t>(out.materials.size());
        out.materials.push_back({DefaultMaterial(), {}});
      }
      plan.materialBase = sharedDefault;
    } else {
      plan.materialBase = static_cast<uint32_t>(out.materials.size());
      for (XMeshMaterial& m : materials) out.materials.push_back(std::move(m));
    }
    ++out.meshCount;
    return true;
  }

  // Every vertex gets every component of the layout: zero, or white for colours.
  void WriteMesh(const MeshPlan& plan, size_t firstTriangle) {
    const size_t base = plan.base;
    const uint32_t vertexCount = plan.vertexCount;
    // Vertices are placed by the frame's matrix; normals go by its inverse transpose,
    // renormalised.
    const Mat4& world = plan.world;
    const bool placed = !IsIdentity(world);
    const Vec3 r0 = world.Row(0), r1 = world.Row(1), r2 = world.Row(2);
    const Vec3 c0 = Cross(r1, r2), c1 = Cross(r2, r0), c2 = Cross(r0, r1);
    const float sign = D3DXVec3Dot(&r0, &c0) < 0.0f ? -1.0f : 1.0f;
    auto placeNormal = [&](BYTE* at) {
      Vec3 nv;
      std::memcpy(&nv, at + layout.normal, 12);
      Vec3 t = (c0 * nv.x + c1 * nv.y + c2 * nv.z) * sign;
      const float length = D3DXVec3Length(&t);
      if (length > 0.0f && std::isfinite(length)) t /= length;
      std::memcpy(at + layout.normal, &t, 12);
    };
    // Each vertex is written on its own, so slices of them go to several threads.
    InSlices(vertexCount, [&](uint32_t from, uint32_t to, uint32_t) {
      const uint32_t count = to - from;
      Numbers positions = plan.positions;
      positions.Pass(size_t{from} * 3);
      positions.Floats(Vertex(base + from) + layout.position, 3, count, layout.stride);
      if (layout.diffuse >= 0) {
        const D3DCOLOR white = 0xFFFFFFFFu;
        for (size_t v = base + from; v < base + to; ++v) std::memcpy(Vertex(v) + layout.diffuse, &white, 4);
      }
      for (size_t v = from; v < std::min<size_t>(to, plan.firstNormal.size()); ++v)
        if (plan.firstNormal[v] != kNoNormal)
          std::memcpy(Vertex(base + v) + layout.normal, &plan.normals[plan.firstNormal[v]], 12);
      if (plan.uvData && layout.texcoord >= 0) {
        Numbers nu(plan.uvData->numbers);
        nu.Pass(1 + size_t{from} * 2);
        nu.Floats(Vertex(base + from) + layout.texcoord, 2, count, layout.stride);
      }
      if (!placed) return;
      for (size_t v = base + from; v < base + to; ++v) {
        BYTE* at = Vertex(v);
        Vec3 position;
        std::memcpy(&position, at + layout.position, 12);
        Vec4 p;
        D3DXVec3Transform(&p, &position, &world);
        position = {p.x, p.y, p.z};
        std::memcpy(at + layout.position, &position, 12);
        if (layout.normal >= 0) placeNormal(at);
      }
    });
    if (plan.colorData) {
      Numbers nc(plan.colorData->numbers);
      uint32_t colorCount = 0;
      nc.Count(&colorCount);
      for (uint32_t i = 0; i < colorCount; ++i) {
        uint32_t index = 0;
        float r = 0, g = 0, b = 0, a = 0;
        nc.Count(&index), nc.Float(&r), nc.Float(&g), nc.Float(&b), nc.Float(&a);
        const D3DCOLOR color = ToColor(r, g, b, a);
        std::memcpy(Vertex(base + index) + layout.diffuse, &color, 4);
      }
    }
    // A copy is its vertex, placed already, with a normal of its own.
    InSlices(static_cast<uint32_t>(plan.copyOf.size()), [&](uint32_t from, uint32_t to, uint32_t) {
      for (size_t i = from; i < to; ++i) {
        BYTE* copy = Vertex(base + vertexCount + i);
        std::memcpy(copy, Vertex(base + plan.copyOf[i]), layout.stride);
        std::memcpy(copy + layout.normal, &plan.normals[plan.copyNormal[i]], 12);
        if (placed) placeNormal(copy);
      }
    });

    // Triangles fanned from each polygon's first corner.
    const Polygons& faces = plan.faces;
    uint32_t* index = out.indices.data() + 3 * firstTriangle;
    DWORD* attribute = out.attributes.data() + firstTriangle;
    for (size_t f = 0; f + 1 < faces.start.size(); ++f) {
      const uint32_t first = faces.start[f];
      for (uint32_t k = 2; k < faces.Size(f); ++k) {
        *index++ = faces.corners[first];
        *index++ = faces.corners[first + k - 1];
        *index++ = faces.corners[first + k];
        *attribute++ = plan.materialBase + plan.faceMaterial[f];
      }
    }
  }

  const XFile& file;
  XMergedMesh& out;
  std::unordered_map<std::string, const XDataObject*> namedMaterials;
  FvfLayout layout;
  std::vector<MeshPlan> plans;
  uint32_t sharedDefault = kNoMaterial;
  size_t plannedVertices = 0;
  size_t plannedTriangles = 0;
};

}  // namespace

bool MergeXMeshes(const XFile& file, XMergedMesh* out, std::string* reason) {
  *out = XMergedMesh{};
  Merger merger(file, out);
  if (!merger.Run()) {
    if (reason) *reason = merger.reason;
    *out = XMergedMesh{};
    return false;
  }
  return true;
}
