#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "d3dx/mesh/ray_mesh.h"

namespace {

struct Triangle {
  Vec3 v0, e1, e2;      // e1 = v1 - v0, e2 = v2 - v0
  double normalLength;  // |e1 x e2|
};

struct Vec3d {
  double x, y, z;
};
Vec3d Widen(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3d Sub(const Vec3d& a, const Vec3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3d CrossD(const Vec3d& a, const Vec3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double DotD(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 PositionAt(const MeshGeometry& g, uint32_t vertex) {
  Vec3 p;
  std::memcpy(&p, g.vertices + size_t{vertex} * g.stride, sizeof p);
  return p;
}

// False for a face whose corners lie outside the vertex data.
bool FaceTriangle(const MeshGeometry& g, DWORD f, Triangle* tri) {
  const uint32_t* c = g.indices + size_t{f} * 3;
  if (c[0] >= g.vertexCount || c[1] >= g.vertexCount || c[2] >= g.vertexCount) return false;
  tri->v0 = PositionAt(g, c[0]);
  tri->e1 = PositionAt(g, c[1]) - tri->v0;
  tri->e2 = PositionAt(g, c[2]) - tri->v0;
  const Vec3d n = CrossD(Widen(tri->e1), Widen(tri->e2));
  tri->normalLength = std::sqrt(DotD(n, n));
  return true;
}

// A ray meeting a face's plane at less than this sine is taken as parallel: its crossing
// point is lost in rounding.
constexpr double kMinSine = 1e-6;

struct Ray {
  Vec3d origin, dir;
  double length;
};

// Moller-Trumbore without culling, in double precision so that t is good to far below
// the padding of the tree's boxes.
bool HitTriangle(const Triangle& tri, const Ray& ray, double* t, double* u, double* v) {
  const Vec3d e1 = Widen(tri.e1), e2 = Widen(tri.e2);
  const Vec3d p = CrossD(ray.dir, e2);
  const double det = DotD(e1, p);
  if (!(std::fabs(det) > kMinSine * ray.length * tri.normalLength)) return false;
  const double inv = 1.0 / det;
  const Vec3d s = Sub(ray.origin, Widen(tri.v0));
  const double a = DotD(s, p) * inv;
  if (!(a >= 0.0 && a <= 1.0)) return false;
  const Vec3d q = CrossD(s, e1);
  const double b = DotD(ray.dir, q) * inv;
  if (!(b >= 0.0 && a + b <= 1.0)) return false;
  const double d = DotD(e2, q) * inv;
  if (!(d >= 0.0)) return false;
  *t = d;
  *u = a;
  *v = b;
  return true;
}

struct Best {
  bool hit = false;
  DWORD face = 0;
  double t = 0, u = 0, v = 0;
};

void Offer(const Triangle& tri, DWORD face, const Ray& ray, Best* best) {
  double t, u, v;
  if (!HitTriangle(tri, ray, &t, &u, &v)) return;
  if (best->hit && (t > best->t || (t == best->t && face > best->face))) return;
  *best = {true, face, t, u, v};
}

Ray MakeRay(const Vec3& origin, const Vec3& dir) {
  Ray r{Widen(origin), Widen(dir), 0};
  r.length = std::sqrt(DotD(r.dir, r.dir));
  return r;
}

RayHit Answer(const Best& b) {
  RayHit h;
  h.hit = b.hit;
  h.face = b.face;
  h.t = static_cast<float>(b.t);
  h.u = static_cast<float>(b.u);
  h.v = static_cast<float>(b.v);
  return h;
}

// A tree of boxes over the faces, split by the surface-area heuristic; nodes of up to
// kLeafSize faces are always leaves.
constexpr uint32_t kLeafSize = 4;
constexpr int kMaxDepth = 64;
constexpr uint32_t kNoPair = 0xFFFFFFFFu;

struct Node {
  float lo[3], hi[3];
  uint32_t first;  // leaf: first entry in order; inner: the second child (the first follows at once)
  uint32_t count;  // faces in a leaf; 0 for an inner node
};

// What the ray walks: an inner node holding the boxes of both its children, laid out so
// that both are tested at once, two lanes of doubles. One cache line.
struct Pair {
  float lo[3][2], hi[3][2];  // [axis][child]
  uint32_t index[2];         // an inner child's Pair, or a leaf child's first entry in order
  uint32_t count[2];         // 0 for an inner child, else the faces of the leaf
};

using Double2 = double __attribute__((vector_size(16)));

struct Tree {
  const MeshGeometry* owner = nullptr;  // the mesh's geometry record: one per mesh
  uint64_t revision = 0;                // unique across meshes, so a match is never stale
  std::atomic<uint64_t> lastUse{0};     // the build clock when it was last used
  std::vector<Node> nodes;              // as built, the root first
  std::vector<Pair> pairs;              // the inner nodes, for the walk
  std::vector<uint32_t> pairOf;         // per node: its Pair, while packing
  std::vector<uint32_t> order;          // face indices, leaves in a row
  std::vector<Triangle> triangles;      // per entry of order
  // While building: a face's box and centre, moved about with the face so that every
  // pass over a node's faces reads memory in order.
  struct Item {
    float lo[3], hi[3], c[3];
    uint32_t face;
  };
  std::vector<Item> items;
  float scale = 0;  // the largest coordinate of any face

  void Build(const MeshGeometry& g) {
    revision = g.revision;
    nodes.clear();
    order.clear();
    triangles.clear();
    items.clear();
    Triangle tri;
    // A face with a corner at infinity or NaN never passes the exact test; it stays out.
    auto finite = [](const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    for (DWORD f = 0; f < g.faceCount; ++f)
      if (FaceTriangle(g, f, &tri) && finite(tri.v0) && finite(tri.e1) && finite(tri.e2)) {
        const Vec3 a = tri.v0, b = tri.v0 + tri.e1, c = tri.v0 + tri.e2;
        const Vec3 centre = (a + b + c) * (1.0f / 3.0f);
        items.push_back({{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z})},
                         {std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z})},
                         {centre.x, centre.y, centre.z},
                         f});
      }
    if (items.empty()) return;
    scale = 0;
    for (const Item& item : items)
      for (int k = 0; k < 3; ++k) scale = std::max({scale, std::fabs(item.lo[k]), std::fabs(item.hi[k])});
    nodes.reserve(2 * items.size());
    Split(0, static_cast<uint32_t>(items.size()), 0);
    order.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) order[i] = items[i].face;
    triangles.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i) FaceTriangle(g, order[i], &triangles[i]);
    Pack();
  }

  void Pack() {
    pairs.clear();
    pairOf.assign(nodes.size(), kNoPair);
    for (size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].count == 0) pairOf[i] = static_cast<uint32_t>(pairs.size()), pairs.push_back({});
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].count > 0) continue;
      Pair& pair = pairs[pairOf[i]];
      const uint32_t child[2] = {static_cast<uint32_t>(i) + 1, nodes[i].first};
      for (int c = 0; c < 2; ++c) {
        const Node& n = nodes[child[c]];
        for (int k = 0; k < 3; ++k) {
          pair.lo[k][c] = n.lo[k];
          pair.hi[k][c] = n.hi[k];
        }
        pair.index[c] = n.count > 0 ? n.first : pairOf[child[c]];
        pair.count[c] = n.count;
      }
    }
  }

  static float HalfArea(const float lo[3], const float hi[3]) {
    const float x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
    return x * y + y * z + z * x;
  }

  // The surface-area heuristic over bins of the face centres along one axis: partitions
  // [begin, end) and returns the first face of the right part; begin when a leaf is
  // cheaper than any split, end when the centres do not spread along the axis.
  uint32_t ChooseSplit(uint32_t begin, uint32_t end, int axis, float lo, float hi, const Node& node) {
    constexpr int kBins = 16;
    constexpr uint32_t kMaxLeaf = 16;
    const float extent = hi - lo;
    if (!(extent > 0)) return end;
    const double toBin = kBins / (double{hi} - lo);  // in double: no overflow on any finite extent
    auto binOf = [&](const Item& item) {
      const double at = (double{item.c[axis]} - lo) * toBin;
      return at >= kBins - 1 ? kBins - 1 : at >= 1 ? static_cast<int>(at) : 0;  // NaN goes to 0
    };
    struct Bin {
      float lo[3], hi[3];
      uint32_t count;
    };
    const float inf = std::numeric_limits<float>::infinity();
    Bin bins[kBins];
    for (Bin& b : bins) b = {{inf, inf, inf}, {-inf, -inf, -inf}, 0};
    for (uint32_t i = begin; i < end; ++i) {
      const Item& item = items[i];
      Bin& b = bins[binOf(item)];
      for (int k = 0; k < 3; ++k) {
        b.lo[k] = std::min(b.lo[k], item.lo[k]);
        b.hi[k] = std::max(b.hi[k], item.hi[k]);
      }
      ++b.count;
    }
    float rightArea[kBins];
    uint32_t rightCount[kBins];
    Bin grow = {{inf, inf, inf}, {-inf, -inf, -inf}, 0};
    for (int b = kBins - 1; b > 0; --b) {
      for (int k = 0; k < 3; ++k) {
        grow.lo[k] = std::min(grow.lo[k], bins[b].lo[k]);
        grow.hi[k] = std::max(grow.hi[k], bins[b].hi[k]);
      }
      grow.count += bins[b].count;
      rightArea[b] = grow.count ? HalfArea(grow.lo, grow.hi) : 0;
      rightCount[b] = grow.count;
    }
    grow = {{inf, inf, inf}, {-inf, -inf, -inf}, 0};
    float bestCost = inf;
    int bestBin = 0;
    for (int b = 1; b < kBins; ++b) {
      for (int k = 0; k < 3; ++k) {
        grow.lo[k] = std::min(grow.lo[k], bins[b - 1].lo[k]);
        grow.hi[k] = std::max(grow.hi[k], bins[b - 1].hi[k]);
      }
      grow.count += bins[b - 1].count;
      if (grow.count == 0 || rightCount[b] == 0) continue;
      const float cost = HalfArea(grow.lo, grow.hi) * grow.count + rightArea[b] * rightCount[b];
      if (cost < bestCost) bestCost = cost, bestBin = b;
    }
    if (bestBin == 0) return end;
    // One box test against one face test per face, both relative to this node's area.
    const uint32_t count = end - begin;
    const float area = HalfArea(node.lo, node.hi);
    if (count <= kMaxLeaf && area > 0 && 1.0f + bestCost / area >= static_cast<float>(count)) return begin;
    return static_cast<uint32_t>(std::partition(items.begin() + begin, items.begin() + end,
                                                [&](const Item& item) { return binOf(item) < bestBin; }) -
                                 items.begin());
  }

  void Split(uint32_t begin, uint32_t end, int depth) {
    const uint32_t index = static_cast<uint32_t>(nodes.size());
    nodes.push_back({});
    Node node{};
    float cLo[3], cHi[3];
    for (int k = 0; k < 3; ++k) {
      node.lo[k] = cLo[k] = std::numeric_limits<float>::infinity();
      node.hi[k] = cHi[k] = -std::numeric_limits<float>::infinity();
    }
    for (uint32_t i = begin; i < end; ++i) {
      const Item& item = items[i];
      for (int k = 0; k < 3; ++k) {
        node.lo[k] = std::min(node.lo[k], item.lo[k]);
        node.hi[k] = std::max(node.hi[k], item.hi[k]);
        cLo[k] = std::min(cLo[k], item.c[k]);
        cHi[k] = std::max(cHi[k], item.c[k]);
      }
    }
    // Grown a little so that rounding never hides a face that the exact test hits.
    const float pad = 1e-6f * scale + 1e-30f;
    for (int k = 0; k < 3; ++k) {
      node.lo[k] -= pad;
      node.hi[k] += pad;
    }
    if (end - begin <= kLeafSize || depth + 1 >= kMaxDepth) {
      node.first = begin;
      node.count = end - begin;
      nodes[index] = node;
      return;
    }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
      if (cHi[k] - cLo[k] > cHi[axis] - cLo[axis]) axis = k;
    uint32_t mid = ChooseSplit(begin, end, axis, cLo[axis], cHi[axis], node);
    if (mid == begin) {  // a leaf is cheaper
      node.first = begin;
      node.count = end - begin;
      nodes[index] = node;
      return;
    }
    if (mid == end) {  // the centres do not spread: halve at the median
      mid = begin + (end - begin) / 2;
      std::nth_element(items.begin() + begin, items.begin() + mid, items.begin() + end,
                       [&](const Item& a, const Item& b) {
                         return a.c[axis] != b.c[axis] ? a.c[axis] < b.c[axis] : a.face < b.face;
                       });
    }
    Split(begin, mid, depth + 1);
    node.first = static_cast<uint32_t>(nodes.size());
    node.count = 0;
    Split(mid, end, depth + 1);
    nodes[index] = node;
  }

  // Entry distance of the ray into the node's box, or +inf when it misses within [0, limit].
  // inv has no infinities (see Trace), so no 0 * inf arises.
  static double Enter(const Node& n, const Ray& ray, const double inv[3], double limit) {
    const double o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    double near = 0.0, far = limit;
    for (int k = 0; k < 3; ++k) {
      const double a = (n.lo[k] - o[k]) * inv[k], b = (n.hi[k] - o[k]) * inv[k];
      near = std::max(near, std::min(a, b));
      far = std::min(far, std::max(a, b));
    }
    return near <= far ? near : std::numeric_limits<double>::infinity();
  }

  Best Trace(const Ray& ray) const {
    Best best;
    if (nodes.empty()) return best;
    // A zero component gets a huge finite inverse: a box beside such a ray is then entered
    // beyond kFar, and one it runs inside spans all of [0, kFar]. No real hit lies that far.
    constexpr double kHuge = 1e300, kFar = 1e250;
    double inv[3];
    const double d[3] = {ray.dir.x, ray.dir.y, ray.dir.z};
    for (int k = 0; k < 3; ++k) inv[k] = d[k] != 0 ? 1.0 / d[k] : std::copysign(kHuge, d[k]);
    const double inf = std::numeric_limits<double>::infinity();
    if (Enter(nodes[0], ray, inv, kFar) == inf) return best;
    if (nodes[0].count > 0) {
      for (uint32_t i = nodes[0].first; i < nodes[0].first + nodes[0].count; ++i)
        Offer(triangles[i], order[i], ray, &best);
      return best;
    }
    const double o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const Double2 origin[3] = {{o[0], o[0]}, {o[1], o[1]}, {o[2], o[2]}};
    const Double2 inverse[3] = {{inv[0], inv[0]}, {inv[1], inv[1]}, {inv[2], inv[2]}};
    struct Ref {
      uint32_t index, count;
      double near;  // where the ray enters the node's box
    };
    Ref stack[kMaxDepth * 2];
    int top = 0;
    stack[top++] = {0, 0, 0.0};
    while (top > 0) {
      const Ref ref = stack[--top];
      if (best.hit && ref.near > best.t) continue;  // a nearer face turned up since it was pushed
      if (ref.count > 0) {
        for (uint32_t i = ref.index; i < ref.index + ref.count; ++i) Offer(triangles[i], order[i], ray, &best);
        continue;
      }
      const Pair& pair = pairs[ref.index];
      const double limit = best.hit ? best.t : kFar;
      Double2 near = {0.0, 0.0}, far = {limit, limit};
      for (int k = 0; k < 3; ++k) {
        const Double2 lo = {pair.lo[k][0], pair.lo[k][1]}, hi = {pair.hi[k][0], pair.hi[k][1]};
        const Double2 a = (lo - origin[k]) * inverse[k], b = (hi - origin[k]) * inverse[k];
        const Double2 entry = a < b ? a : b, exit = a < b ? b : a;
        near = near < entry ? entry : near;
        far = exit < far ? exit : far;
      }
      const bool hitLeft = near[0] <= far[0], hitRight = near[1] <= far[1];
      const Ref left = {pair.index[0], pair.count[0], near[0]}, right = {pair.index[1], pair.count[1], near[1]};
      // Nearer child on top; boxes entered beyond the best hit so far cannot hold a nearer face.
      if (hitLeft && hitRight) {
        if (near[0] <= near[1]) {
          stack[top++] = right;
          stack[top++] = left;
        } else {
          stack[top++] = left;
          stack[top++] = right;
        }
      } else if (hitLeft) {
        stack[top++] = left;
      } else if (hitRight) {
        stack[top++] = right;
      }
    }
    return best;
  }
};

constexpr int kCachedTrees = 4;
std::array<Tree, kCachedTrees> trees;
// Ray tests may run on several threads at once: they share the trees for reading, and
// one that must build a tree has them to itself meanwhile.
std::shared_mutex treesInUse;
std::atomic<uint64_t> buildClock{0};  // moves on at every build

Tree* CurrentTree(const MeshGeometry& geometry) {
  for (Tree& t : trees)
    if (t.owner == &geometry && t.revision == geometry.revision) return &t;
  return nullptr;
}

}  // namespace

RayHit IntersectReference(const MeshGeometry& geometry, const Vec3& origin, const Vec3& dir) {
  const Ray ray = MakeRay(origin, dir);
  Best best;
  Triangle tri;
  for (DWORD f = 0; f < geometry.faceCount; ++f)
    if (FaceTriangle(geometry, f, &tri)) Offer(tri, f, ray, &best);
  return Answer(best);
}

RayHit IntersectAccelerated(const MeshGeometry& geometry, const Vec3& origin, const Vec3& dir) {
  const Ray ray = MakeRay(origin, dir);
  {
    std::shared_lock<std::shared_mutex> reading(treesInUse);
    if (Tree* tree = CurrentTree(geometry)) {
      // Written only when a build came between, so that threads mostly just read it.
      const uint64_t now = buildClock.load(std::memory_order_relaxed);
      if (tree->lastUse.load(std::memory_order_relaxed) != now) tree->lastUse.store(now, std::memory_order_relaxed);
      return Answer(tree->Trace(ray));
    }
  }
  std::unique_lock<std::shared_mutex> building(treesInUse);
  // The tree of this revision, should another thread have built it meanwhile; else the
  // one this mesh had before (a new detail), whose memory then fits; else the one used
  // longest ago.
  Tree* tree = CurrentTree(geometry);
  if (tree == nullptr) {
    for (Tree& t : trees)
      if (t.owner == &geometry) tree = &t;
    if (tree == nullptr)
      tree = &*std::min_element(trees.begin(), trees.end(), [](const Tree& a, const Tree& b) {
        return a.lastUse.load(std::memory_order_relaxed) < b.lastUse.load(std::memory_order_relaxed);
      });
    tree->owner = &geometry;
    tree->Build(geometry);
    tree->lastUse.store(buildClock.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  return Answer(tree->Trace(ray));
}

HRESULT D3DXIntersect(ID3DXBaseMesh* mesh, const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, BOOL* hit,
                      DWORD* faceIndex, float* u, float* v, float* dist) {
  if (mesh == nullptr || rayPos == nullptr || rayDir == nullptr || hit == nullptr) return D3DERR_INVALIDCALL;
  const RayHit result = IntersectAccelerated(mesh->Geometry(), *rayPos, *rayDir);
  *hit = result.hit ? TRUE : FALSE;
  if (!result.hit) return S_OK;
  if (faceIndex) *faceIndex = result.face;
  if (u) *u = result.u;
  if (v) *v = result.v;
  if (dist) *dist = result.t;
  return S_OK;
}
