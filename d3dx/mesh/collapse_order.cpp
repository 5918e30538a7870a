#include "d3dx/mesh/collapse_order.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "d3dx/arena.h"
#include "d3dx/mesh/position_heap.h"
#include "d3dx/mesh/weld.h"
#include "d3dx/slices.h"
#include "platform/contract.h"
#include "platform/d3dx_math.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// Moving a vertex off a border, a material seam or a texture/normal seam costs this
// many times the squared edge length per unit of squared distance, so those edges go late.
constexpr double kSeamWeight = 10.0;
// Breaks ties between collapses on flat ground in favour of short edges.
constexpr double kLengthWeight = 1e-3;
// A face may turn by at most about 75 degrees in one collapse: a plain limit of 90 lets a
// face stand up edge-on in one step and fold over in the next.
constexpr double kMinTurnCosine = 0.25;
constexpr double kHugeCost = 1e30;

// Error as a quadratic form in the point: p A p + 2 b.p + c. Off-diagonal and linear
// terms are kept doubled (a01 holds 2 A01, b0 holds 2 b0) to save work in Eval.
struct Quadric {
  double a00 = 0, a01 = 0, a02 = 0, a11 = 0, a12 = 0, a22 = 0, b0 = 0, b1 = 0, b2 = 0, c = 0;

  // Squared distance to the plane n.p + d = 0 (n of unit length), times w.
  void AddPlane(double nx, double ny, double nz, double d, double w) {
    a00 += w * nx * nx;
    a01 += 2 * w * nx * ny;
    a02 += 2 * w * nx * nz;
    a11 += w * ny * ny;
    a12 += 2 * w * ny * nz;
    a22 += w * nz * nz;
    b0 += 2 * w * nx * d;
    b1 += 2 * w * ny * d;
    b2 += 2 * w * nz * d;
    c += w * d * d;
  }
  // Squared distance to the point, times w.
  void AddPoint(const Vec3& p, double w) {
    a00 += w, a11 += w, a22 += w;
    b0 -= 2 * w * p.x, b1 -= 2 * w * p.y, b2 -= 2 * w * p.z;
    c += w * (double{p.x} * p.x + double{p.y} * p.y + double{p.z} * p.z);
  }
  void Add(const Quadric& q) {
    a00 += q.a00, a01 += q.a01, a02 += q.a02, a11 += q.a11, a12 += q.a12, a22 += q.a22;
    b0 += q.b0, b1 += q.b1, b2 += q.b2, c += q.c;
  }
  void Scale(double w) {
    a00 *= w, a01 *= w, a02 *= w, a11 *= w, a12 *= w, a22 *= w;
    b0 *= w, b1 *= w, b2 *= w, c *= w;
  }
  double Eval(const Vec3& p) const {
    const double x = p.x, y = p.y, z = p.z;
    return x * (a00 * x + a01 * y + a02 * z + b0) + y * (a11 * y + a12 * z + b1) + z * (a22 * z + b2) + c;
  }
};

using Double2 = double __attribute__((vector_size(16)));

// A quadric with each term in both lanes, to evaluate two points at once.
struct QuadricPair {
  Double2 a00, a01, a02, a11, a12, a22, b0, b1, b2, c;

  explicit QuadricPair(const Quadric& q)
      : a00{q.a00, q.a00},
        a01{q.a01, q.a01},
        a02{q.a02, q.a02},
        a11{q.a11, q.a11},
        a12{q.a12, q.a12},
        a22{q.a22, q.a22},
        b0{q.b0, q.b0},
        b1{q.b1, q.b1},
        b2{q.b2, q.b2},
        c{q.c, q.c} {}
  // Quadric::Eval of p and of q, each lane computed as Eval computes it.
  void Eval(const Vec3& p, const Vec3& q, double* ep, double* eq) const {
    const Double2 x = {p.x, q.x}, y = {p.y, q.y}, z = {p.z, q.z};
    const Double2 e = x * (a00 * x + a01 * y + a02 * z + b0) + y * (a11 * y + a12 * z + b1) + z * (a22 * z + b2) + c;
    *ep = e[0];
    *eq = e[1];
  }
};

// Corners are numbered 4 * face + k, so that face and k come out by shifts.
constexpr uint32_t FaceOf(uint32_t corner) { return corner >> 2; }
constexpr uint32_t KOf(uint32_t corner) { return corner & 3; }
constexpr uint32_t kNext[3] = {1, 2, 0};
constexpr uint32_t kPrev[3] = {2, 0, 1};

double Dot(const Vec3& a, const Vec3& b) { return double{a.x} * b.x + double{a.y} * b.y + double{a.z} * b.z; }

// What the collapse loop touches of a position, kept together for the cache.
struct Position {
  // The corners of live faces here: a block of the corner pool, visited from its end, so
  // that corners moving in are added at the end and are seen first.
  uint32_t cornerBegin = 0;
  uint32_t liveFaces = 0;   // corners in the block
  uint32_t cornerRoom = 0;  // a power of two, or 0 without a block
  uint32_t wedges = kNone;  // the first vertex here (its vertices are wedgeStart[p] on), kNone once gone
  uint32_t target = kNone;  // the chosen collapse
  uint32_t stamp = 0;
  uint32_t linked = 0;
  // Forced collapses (tier 1: every choice folds a face) come after all clean ones.
  uint8_t tier = 0;
  uint8_t validated = 0;  // the target is known to fold nothing
  uint8_t cheapest = 0;   // the target is the cheapest choice, folds or not
  float cost = 0;
};

// Corner k of a face sits at position at[k] and uses vertex[k]; a dead face has every
// at[k] = kNone and is in no corner block. Both are read together on every walk.
struct Face {
  uint32_t at[3];
  uint32_t vertex[3];
};

// Below this many positions the passes that may run in slices (well under a microsecond
// per position) stay on the calling thread. With them always sliced, bench_pmesh's
// CollapseOrderThreadedOverOne found threads 1-4% slower below 6 000 positions, 2-5%
// faster from 8 000 and 5-10% faster from 16 000 up: below that, the little they gain
// does not pay for the other threads' time and their spinning after.
constexpr uint32_t kThreadedPositions = 1u << 14;

// The seams' slices gather into lists of their own, so these may allocate.
template <typename Work>
void InSlicesWhenLarge(uint32_t count, Work work) {
  if (count < kThreadedPositions)
    work(0, count, 0);
  else
    InSlicesThatAllocate(count, work);
}

class Simplifier {
 public:
  Simplifier(const CollapseInput& in, CollapseOrder* out) : in(in), out(out), workspace(WorkspaceBytes(in)) {}

  void Run() {
    MergePositions();
    heap.Reset(positions.size());
    BuildTopology();
    BuildQuadrics();
    // Each first choice reads only what is fixed by now and writes only its own position.
    InSlicesWhenLarge(static_cast<uint32_t>(positions.size()), [&](uint32_t begin, uint32_t end, uint32_t) {
      for (uint32_t p = begin; p < end; ++p)
        if (positions[p].liveFaces > 0) Evaluate(p, false);
    });
    for (uint32_t p = 0; p < positions.size(); ++p)
      if (positions[p].liveFaces > 0) {
        Push(p);
      } else {
        orphans.push_back(p);
      }
    PlaceOrphans();

    while (!heap.Empty()) {
      const uint32_t p = heap.Top();
      upcoming = heap.Second();
      WarmUpcomingPosition();
      Position& at = positions[p];
      if (at.tier == 0 && !at.validated) {
        if (Folds(p, at.target)) {
          Evaluate(p, true);
          Push(p);
          continue;
        }
        at.validated = 1;
      }
      Collapse(p, at.target);
    }

    // What is left draws nothing; it goes last, into one survivor.
    const uint32_t survivor = pool.empty() ? 0 : pool[0];
    for (size_t i = pool.size(); i-- > 1;) Record(pool[i], survivor);
    target[survivor] = survivor;

    // Back to the caller's vertex numbers.
    out->survivor = vertexOf[survivor];
    out->removed.resize(removed.size());
    for (size_t k = 0; k < removed.size(); ++k) out->removed[k] = vertexOf[removed[k]];
    out->target.resize(in.vertexCount);
    for (uint32_t v = 0; v < in.vertexCount; ++v) out->target[vertexOf[v]] = vertexOf[target[v]];
  }

 private:
  // v is the caller's vertex number here.
  Vec3 VertexPosition(uint32_t v) const {
    Vec3 p;
    std::memcpy(&p, in.vertices + size_t{v} * in.layout.stride + in.layout.position, sizeof p);
    return p + Vec3(0.0f, 0.0f, 0.0f);  // folds -0 into +0
  }

  // One position per distinct point, numbered in order of first use; then scaled into the unit cube.
  void MergePositions() {
    const uint32_t n = in.vertexCount;
    const std::unique_ptr<uint32_t[]> first = WeldPositions(in.vertices, in.layout, n, n >= kThreadedPositions);
    vertexPos.resize(n);
    positions.reserve(n);  // untouched room is free; growing copies and touches twice as much
    point.reserve(n);
    for (uint32_t v = 0; v < n; ++v) {
      if (first[v] != v) {
        DROVIK_ASSERT(first[v] < v, "a vertex joins a later one at its position");
        vertexPos[v] = vertexPos[first[v]];
        continue;
      }
      vertexPos[v] = static_cast<uint32_t>(positions.size());
      positions.push_back(Position{});
      point.push_back(VertexPosition(v));
    }
    // The box of the finite points: one broken vertex must not spoil the scale of the rest.
    const float inf = std::numeric_limits<float>::infinity();
    Vec3 lo(inf, inf, inf), hi(-inf, -inf, -inf);
    for (const Vec3& p : point) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    if (!(lo.x <= hi.x)) lo = hi = Vec3();
    const float extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    const float scale = extent > 0.0f && std::isfinite(extent) ? 1.0f / extent : 1.0f;
    for (Vec3& p : point) p = (p - lo) * scale;
    SortPositionsInSpace();

    // Our own vertex numbers run position by position, so a position's vertices are a
    // range and vertex data is as close in memory as the positions are.
    wedgeStart.assign(positions.size() + 1, 0);
    for (uint32_t v = 0; v < n; ++v) ++wedgeStart[vertexPos[v] + 1];
    for (size_t p = 1; p < wedgeStart.size(); ++p) wedgeStart[p] += wedgeStart[p - 1];
    vertexOf.resize(n);
    ownNumber.resize(n);
    std::vector<uint32_t> fill(wedgeStart.begin(), wedgeStart.end() - 1);
    for (uint32_t v = 0; v < n; ++v) {
      ownNumber[v] = fill[vertexPos[v]]++;
      vertexOf[ownNumber[v]] = v;
    }
    DROVIK_ASSERT(fill.back() == n, "the last position's vertices do not end the numbering");
    for (uint32_t p = 0; p < positions.size(); ++p) positions[p].wedges = wedgeStart[p];

    quadric.assign(positions.size(), Quadric{});
    probe.assign(n, kNone);
    probeStamp.assign(n, 0);
    removed.clear();
    removed.reserve(n);
    target.assign(n, kNone);
  }

  // Calls visit(vertex) for each vertex still at p.
  template <typename Visit>
  void ForEachWedge(uint32_t p, Visit visit) const {
    if (positions[p].wedges == kNone) return;
    for (uint32_t v = wedgeStart[p]; v < wedgeStart[p + 1]; ++v) visit(v);
  }

  // Renumbers positions along a Morton curve: neighbours on the surface then sit close in
  // memory, whatever order the file gave its vertices in.
  void SortPositionsInSpace() {
    auto spread = [](float x) {
      uint32_t v = x > 0.0f ? static_cast<uint32_t>(std::min(x, 1.0f) * 1023.0f) : 0u;
      v = (v | v << 16) & 0x030000FFu;
      v = (v | v << 8) & 0x0300F00Fu;
      v = (v | v << 4) & 0x030C30C3u;
      v = (v | v << 2) & 0x09249249u;
      return v;
    };
    const uint32_t count = static_cast<uint32_t>(point.size());
    std::vector<uint32_t> code(count);
    for (uint32_t p = 0; p < count; ++p)
      code[p] = spread(point[p].x) | spread(point[p].y) << 1 | spread(point[p].z) << 2;
    // By code, equal codes in their old order: two stable counting passes of 15 bits.
    std::vector<uint32_t> order(count), pass(count);
    std::vector<uint32_t> start(size_t{1} << 15);
    for (uint32_t p = 0; p < count; ++p) pass[p] = p;
    for (const int shift : {0, 15}) {
      std::fill(start.begin(), start.end(), 0);
      for (uint32_t p = 0; p < count; ++p) ++start[code[p] >> shift & 0x7FFF];
      uint32_t sum = 0;
      for (uint32_t& s : start) sum += std::exchange(s, sum);
      for (const uint32_t p : pass) order[start[code[p] >> shift & 0x7FFF]++] = p;
      DROVIK_ASSERT(start.back() == count, "the last code's run does not end the order");
      pass.swap(order);
    }
    std::vector<uint32_t> renumber(count);
    const std::vector<Vec3> unsorted(point.begin(), point.end());
    for (uint32_t i = 0; i < count; ++i) {
      renumber[pass[i]] = i;
      point[i] = unsorted[pass[i]];
    }
    for (uint32_t& p : vertexPos) p = renumber[p];
  }

  // Faces with three distinct positions join the corner lists of their positions;
  // the rest have no area and no say in the shape.
  void BuildTopology() {
    // Faces in the order of their first position, for the same reason.
    std::vector<uint32_t> start(positions.size() + 1, 0);
    auto firstPosition = [&](uint32_t f) {
      return std::min(
          {vertexPos[in.indices[3 * f]], vertexPos[in.indices[3 * f + 1]], vertexPos[in.indices[3 * f + 2]]});
    };
    for (uint32_t f = 0; f < in.faceCount; ++f) ++start[firstPosition(f) + 1];
    for (size_t p = 1; p < start.size(); ++p) start[p] += start[p - 1];
    faceInput.resize(in.faceCount);
    for (uint32_t f = 0; f < in.faceCount; ++f) faceInput[start[firstPosition(f)]++] = f;
    DROVIK_ASSERT(start[positions.size() - 1] == in.faceCount, "the last position's faces do not end the order");

    faces.resize(in.faceCount);
    for (uint32_t f = 0; f < in.faceCount; ++f) {
      Face& face = faces[f];
      for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t v = in.indices[size_t{faceInput[f]} * 3 + k];
        face.vertex[k] = ownNumber[v];
        face.at[k] = vertexPos[v];
      }
      if (face.at[0] == face.at[1] || face.at[1] == face.at[2] || face.at[0] == face.at[2]) {
        std::fill_n(face.at, 3, kNone);
        continue;
      }
      for (uint32_t k = 0; k < 3; ++k) ++positions[face.at[k]].liveFaces;
    }
    size_t poolSize = 0;
    for (Position& p : positions) {
      if (p.liveFaces == 0) continue;
      p.cornerBegin = static_cast<uint32_t>(poolSize);
      p.cornerRoom = std::bit_ceil(p.liveFaces);
      poolSize += p.cornerRoom;
      p.liveFaces = 0;
    }
    DROVIK_ASSERT(poolSize < kNone, "too many corners for one mesh");
    // Positions that take in others' faces move to bigger blocks: the pool grows by about
    // half over the collapses, and a copy of it when it outgrows its room costs more than
    // room that is reserved and never touched.
    cornerPool.reserve(poolSize * 2);
    cornerPool.resize(poolSize);
    std::fill(std::begin(freeBlocks), std::end(freeBlocks), kNone);
    for (uint32_t f = 0; f < in.faceCount; ++f) {
      const Face& face = faces[f];
      if (Dead(face)) continue;
      for (uint32_t k = 0; k < 3; ++k) {
        Position& p = positions[face.at[k]];
        cornerPool[p.cornerBegin + p.liveFaces++] = 4 * f + k;
      }
    }
  }

  // Blocks of the corner pool are recycled by size: freeBlocks[n] starts a chain of free
  // blocks of 2^n corners, each holding the start of the next.
  uint32_t TakeBlock(uint32_t room) {
    uint32_t& head = freeBlocks[std::countr_zero(room)];
    if (head != kNone) return std::exchange(head, cornerPool[head]);
    const size_t begin = cornerPool.size();
    DROVIK_ASSERT(begin + room < kNone, "too many corners for one mesh");
    cornerPool.resize(begin + room);
    return static_cast<uint32_t>(begin);
  }
  void GiveBlock(Position& p) {
    if (p.cornerRoom == 0) return;
    uint32_t& head = freeBlocks[std::countr_zero(p.cornerRoom)];
    cornerPool[p.cornerBegin] = head;
    head = p.cornerBegin;
    p.cornerRoom = 0;
  }
  // Room for `corners` corners at p, keeping those there.
  void MakeRoom(Position& p, uint32_t corners) {
    if (corners <= p.cornerRoom) return;
    const uint32_t room = std::bit_ceil(corners);
    const uint32_t begin = TakeBlock(room);
    std::copy_n(cornerPool.begin() + p.cornerBegin, p.liveFaces, cornerPool.begin() + begin);
    GiveBlock(p);
    p.cornerBegin = begin;
    p.cornerRoom = room;
  }
  // Drops corner c of a face that died from p's block, keeping the order of the rest.
  void DropCorner(uint32_t p, uint32_t c) {
    Position& at = positions[p];
    uint32_t* block = cornerPool.data() + at.cornerBegin;
    uint32_t* end = block + at.liveFaces;
    uint32_t* found = std::find(block, end, c);
    DROVIK_ASSERT(found != end, "a live face's corner is missing from its position");
    std::copy(found + 1, end, found);
    --at.liveFaces;
  }

  static bool Dead(const Face& face) { return face.at[0] == kNone; }

  // Calls visit(face, k, corner) for each corner of a live face at p, the latest to arrive first.
  template <typename Visit>
  void ForEachCorner(uint32_t p, Visit visit) {
    const Position& at = positions[p];
    const uint32_t* block = cornerPool.data() + at.cornerBegin;
    // The faces lie apart in memory; fetching them all at once overlaps their misses.
    for (uint32_t i = at.liveFaces; i-- > 0;) __builtin_prefetch(&faces[FaceOf(block[i])]);
    for (uint32_t i = at.liveFaces; i-- > 0;) {
      const uint32_t c = block[i];
      visit(faces[FaceOf(c)], KOf(c), c);
    }
  }

  // The vertex at position q of the face of corner c, or kNone; c itself is not at q.
  uint32_t VertexAt(uint32_t c, uint32_t q) const {
    const Face& face = faces[FaceOf(c)];
    const uint32_t k = KOf(c);
    if (face.at[kNext[k]] == q) return face.vertex[kNext[k]];
    if (face.at[kPrev[k]] == q) return face.vertex[kPrev[k]];
    return kNone;
  }

  // A position's quadric sums, in this order: the planes of its faces, the planes
  // upright on its seams, and the pull towards the point itself.
  void BuildQuadrics() {
    std::vector<Vec3> normal(in.faceCount);    // unit length, zero for faces without area
    std::vector<double> length(in.faceCount);  // of the cross product; zero for faces without area
    MeasureFaces(normal, length);
    AddFacePlanes(length);
    AddSeamPlanes(FindSeams(normal), normal);
    AddPointTerms(length);
  }

  Vec3 FaceCross(const Face& face) const {
    const Vec3& a = point[face.at[0]];
    return Cross(point[face.at[1]] - a, point[face.at[2]] - a);
  }

  void MeasureFaces(std::vector<Vec3>& normal, std::vector<double>& length) const {
    InSlicesWhenLarge(in.faceCount, [&](uint32_t begin, uint32_t end, uint32_t) {
      for (uint32_t f = begin; f < end; ++f) {
        if (Dead(faces[f])) continue;
        const Vec3 n = FaceCross(faces[f]);
        const double len = std::sqrt(Dot(n, n));
        if (!(len > 0) || !std::isfinite(len)) continue;
        length[f] = len;
        normal[f] = Vec3(static_cast<float>(n.x / len), static_cast<float>(n.y / len), static_cast<float>(n.z / len));
      }
    });
  }

  // Face planes, weighted by area. Each position adds the planes of its faces in the
  // order of the faces (its corner block still has them so), which sums the same terms
  // in the same order as one pass over the faces would, on as many threads as there are.
  void AddFacePlanes(const std::vector<double>& length) {
    InSlicesWhenLarge(static_cast<uint32_t>(positions.size()), [&](uint32_t begin, uint32_t end, uint32_t) {
      for (uint32_t p = begin; p < end; ++p) {
        const uint32_t* block = cornerPool.data() + positions[p].cornerBegin;
        for (uint32_t i = 0; i < positions[p].liveFaces; ++i) {
          const uint32_t f = FaceOf(block[i]);
          const double len = length[f];
          if (len == 0) continue;
          const Vec3 n = FaceCross(faces[f]);
          const double nx = n.x / len, ny = n.y / len, nz = n.z / len;
          const Vec3& a = point[faces[f].at[0]];
          quadric[p].AddPlane(nx, ny, nz, -(nx * a.x + ny * a.y + nz * a.z), len * 0.5);
        }
      }
    });
  }

  // A corner of a face at the position whose seams are sought, as the search compares it.
  struct SeamCorner {
    uint32_t corner, next, prev;    // the corner and the positions after and before it in its face
    uint32_t here, atNext, atPrev;  // the face's vertices at the corner, at next and at prev
    DWORD attribute;
  };
  // The edge from position a to b of a face with area.
  struct Seam {
    uint32_t a, b, face;
  };
  using SeamLists = std::vector<std::vector<Seam>>;

  // Seams: each face edge is looked at from the position it leaves, among that position's
  // faces, which hold every face of the edge. Found on several threads, one list per
  // slice of positions, to be added in order, since the sums of a quadric depend on the
  // order of their terms.
  SeamLists FindSeams(const std::vector<Vec3>& normal) {
    SeamLists seams(kMaxSlices);
    InSlicesWhenLarge(static_cast<uint32_t>(positions.size()), [&](uint32_t begin, uint32_t end, uint32_t slice) {
      std::vector<SeamCorner> around;
      for (uint32_t a = begin; a < end; ++a) SeamsLeaving(a, normal, around, seams[slice]);
    });
    return seams;
  }

  // The seams among the edges that leave position a: a border, an edge between materials
  // or between split vertices, or an edge of more than two faces. `around` is room.
  void SeamsLeaving(uint32_t a, const std::vector<Vec3>& normal, std::vector<SeamCorner>& around,
                    std::vector<Seam>& found) {
    around.clear();
    ForEachCorner(a, [&](const Face& face, uint32_t k, uint32_t c) {
      around.push_back({c, face.at[kNext[k]], face.at[kPrev[k]], face.vertex[k], face.vertex[kNext[k]],
                        face.vertex[kPrev[k]], in.attributes[faceInput[FaceOf(c)]]});
    });
    // The other faces at each edge are found as a mask of the corners here, without
    // branches, and only those are compared: few match, and which ones is a coin toss.
    const uint32_t count = static_cast<uint32_t>(around.size());
    for (uint32_t i = 0; i < count; ++i) {
      const SeamCorner& e = around[i];
      const uint32_t f = FaceOf(e.corner), b = e.next;
      uint32_t others = 0;
      bool differs = false;
      auto compare = [&](const SeamCorner& o) {
        const uint32_t gb = o.next == b ? o.atNext : o.atPrev;
        ++others;
        differs |= o.attribute != e.attribute || o.here != e.here || gb != e.atNext;
      };
      if (count <= 64) {
        uint64_t sharing = 0;
        for (uint32_t j = 0; j < count; ++j)
          sharing |= (uint64_t{around[j].next == b} | uint64_t{around[j].prev == b}) << j;
        sharing &= ~(uint64_t{1} << i);
        for (; sharing != 0; sharing &= sharing - 1) compare(around[std::countr_zero(sharing)]);
      } else {
        for (uint32_t j = 0; j < count; ++j)
          if (j != i && (around[j].next == b || around[j].prev == b)) compare(around[j]);
      }
      const Vec3& n = normal[f];
      if ((others != 1 || differs) && (n.x != 0 || n.y != 0 || n.z != 0)) found.push_back({a, b, f});
    }
  }

  void AddSeamPlanes(const SeamLists& seams, const std::vector<Vec3>& normal) {
    for (const std::vector<Seam>& found : seams)
      for (const Seam& seam : found) {
        const Vec3& n = normal[seam.face];
        AddSeamPlane(seam.a, seam.b, n.x, n.y, n.z);
      }
  }

  // The pull towards the position itself, in proportion to the mean face area, breaks
  // ties on flat ground in favour of short edges; vertex weights scale the whole error
  // of moving a position.
  void AddPointTerms(const std::vector<double>& length) {
    double areaSum = 0;
    uint32_t areaCount = 0;
    for (const double len : length)
      if (len > 0) areaSum += len * 0.5, ++areaCount;
    const double lengthWeight = kLengthWeight * (areaCount ? areaSum / areaCount : 1.0);
    for (uint32_t p = 0; p < positions.size(); ++p) {
      quadric[p].AddPoint(point[p], lengthWeight);
      if (!in.vertexWeights) continue;
      double w = 0;
      ForEachWedge(p, [&](uint32_t v) { w = std::max(w, double{in.vertexWeights[vertexOf[v]]}); });
      if (w > 0 && std::isfinite(w)) quadric[p].Scale(w);
    }
  }

  // The plane through the edge upright on the face: leaving the edge's line costs.
  void AddSeamPlane(uint32_t pa, uint32_t pb, double nx, double ny, double nz) {
    const Vec3 e = point[pb] - point[pa];
    const double ex = e.x, ey = e.y, ez = e.z;
    double mx = ey * nz - ez * ny, my = ez * nx - ex * nz, mz = ex * ny - ey * nx;
    const double len = std::sqrt(mx * mx + my * my + mz * mz);
    if (!(len > 0)) return;
    mx /= len, my /= len, mz /= len;
    const Vec3& a = point[pa];
    const double d = -(mx * a.x + my * a.y + mz * a.z);
    const double w = kSeamWeight * (ex * ex + ey * ey + ez * ez);
    quadric[pa].AddPlane(mx, my, mz, d, w);
    quadric[pb].AddPlane(mx, my, mz, d, w);
  }

  static double ClampedCost(double error) {
    const double cost = std::max(0.0, error);
    return cost < kHugeCost ? cost : kHugeCost;  // also catches NaN from broken input
  }
  double Cost(uint32_t p, uint32_t q) const { return ClampedCost(quadric[p].Eval(point[q])); }

  // Whether moving p onto q turns some face of p over (or flat), or leaves a face of
  // two corners at one point: a vertex at p that shares faces with two different vertices
  // at q can follow only one of them.
  bool Folds(uint32_t p, uint32_t q) {
    bool folds = false;
    ++probeNow;
    const Vec3 from = point[p], to = point[q];
    ForEachCorner(p, [&](const Face& face, uint32_t k, uint32_t c) {
      if (folds) return;
      const uint32_t a = face.at[kNext[k]], b = face.at[kPrev[k]];
      if (a == q || b == q) {  // this face goes away
        const uint32_t v = face.vertex[k], follows = VertexAt(c, q);
        if (probeStamp[v] != probeNow) {
          probeStamp[v] = probeNow;
          probe[v] = follows;
        } else if (probe[v] != follows) {
          folds = true;
        }
        return;
      }
      const Vec3 &pa = point[a], &pb = point[b];
      const Vec3 n0 = Cross(pa - from, pb - from);
      const Vec3 n1 = Cross(pa - to, pb - to);
      const double l0 = Dot(n0, n0);
      if (!(l0 > 0)) return;  // had no direction to lose
      if (Dot(n0, n1) <= kMinTurnCosine * std::sqrt(l0 * Dot(n1, n1))) folds = true;
    });
    return folds;
  }

  // Picks p's cheapest collapse. With checkFolds, the cheapest that folds nothing, or,
  // when every choice folds, the cheapest of all as a forced collapse.
  void Evaluate(uint32_t p, bool checkFolds) {
    Position& at = positions[p];
    at.validated = 0;
    at.cheapest = 1;
    at.tier = 0;
    candidates.clear();
    // A neighbour shows up once per shared face; costing it twice is cheaper than a lookup.
    double best = std::numeric_limits<double>::infinity();
    uint32_t bestTarget = kNone;
    const QuadricPair error(quadric[p]);
    ForEachCorner(p, [&](const Face& face, uint32_t k, uint32_t) {
      const uint32_t next = face.at[kNext[k]], prev = face.at[kPrev[k]];
      double toNext, toPrev;
      error.Eval(point[next], point[prev], &toNext, &toPrev);
      toNext = ClampedCost(toNext);
      toPrev = ClampedCost(toPrev);
      if (checkFolds) {
        candidates.push_back({toNext, next});
        candidates.push_back({toPrev, prev});
      }
      bool better = toNext < best;
      best = better ? toNext : best;
      bestTarget = better ? next : bestTarget;
      better = toPrev < best;
      best = better ? toPrev : best;
      bestTarget = better ? prev : bestTarget;
    });
    at.cost = static_cast<float>(best);
    at.target = bestTarget;
    if (!checkFolds || at.target == kNone) return;
    std::sort(candidates.begin(), candidates.end());
    for (size_t i = 0; i < candidates.size(); ++i) {
      const auto [cost, q] = candidates[i];
      if (i > 0 && q == candidates[i - 1].second) continue;
      if (!Folds(p, q)) {
        at.cost = static_cast<float>(cost);
        at.target = q;
        at.validated = 1;
        at.cheapest = q == candidates[0].second;
        return;
      }
    }
    at.tier = 1;
  }

  void Record(uint32_t v, uint32_t into) {
    removed.push_back(v);
    target[v] = into;
  }

  // Data distance between two vertices apart from position: picks the closest wedge.
  float AttributeDistance(uint32_t a, uint32_t b) const {
    const BYTE* va = in.vertices + size_t{vertexOf[a]} * in.layout.stride;
    const BYTE* vb = in.vertices + size_t{vertexOf[b]} * in.layout.stride;
    float sum = 0;
    auto floats = [&](int at, int count) {
      if (at < 0) return;
      for (int i = 0; i < count; ++i) {
        float x, y;
        std::memcpy(&x, va + at + 4 * i, 4);
        std::memcpy(&y, vb + at + 4 * i, 4);
        sum += (x - y) * (x - y);
      }
    };
    floats(in.layout.normal, 3);
    floats(in.layout.texcoord, 2);
    if (in.layout.diffuse >= 0)
      for (int i = 0; i < 4; ++i) {
        const float d = (va[in.layout.diffuse + i] - vb[in.layout.diffuse + i]) / 255.0f;
        sum += d * d;
      }
    return sum;
  }

  // The next top is nearly always the top's least child now (96% of the time on the corpus
  // models), and its collapse reads its position, then its corner block, then its faces,
  // each found through the one before. Each link is fetched at a later step of this
  // collapse, so that the next one finds them in the cache instead of waiting on memory.
  void WarmUpcomingPosition() {
    if (upcoming == kNone) return;
    __builtin_prefetch(&positions[upcoming]);
    __builtin_prefetch(&point[upcoming]);
  }
  void WarmUpcomingBlock() {
    if (upcoming == kNone) return;
    const Position& at = positions[upcoming];
    __builtin_prefetch(cornerPool.data() + at.cornerBegin);
    if (at.target != kNone) __builtin_prefetch(&positions[at.target]);
  }
  void WarmUpcomingFaces() {
    if (upcoming == kNone) return;
    const Position& at = positions[upcoming];
    const uint32_t* block = cornerPool.data() + at.cornerBegin;
    for (uint32_t i = 0; i < at.liveFaces; ++i) __builtin_prefetch(&faces[FaceOf(block[i])]);
  }

  void Collapse(uint32_t p, uint32_t q) {
    // Each vertex at p goes to the vertex at q it shares a face with, else to the most alike.
    ++stampNow;
    neighbours.clear();
    ForEachCorner(p, [&](const Face& face, uint32_t k, uint32_t c) {
      const uint32_t follows = VertexAt(c, q);
      for (const uint32_t other : {face.at[kNext[k]], face.at[kPrev[k]]}) {
        Position& r = positions[other];
        if (r.stamp != stampNow) {
          r.stamp = stampNow;
          neighbours.push_back(other);
          // Reconsider reads its quadric and its corner block, far from here in memory:
          // start the fetches now.
          const char* error = reinterpret_cast<const char*>(&quadric[other]);
          __builtin_prefetch(error);
          __builtin_prefetch(error + sizeof(Quadric) - 1);
          __builtin_prefetch(cornerPool.data() + r.cornerBegin);
        }
        if (follows == kNone) r.linked = stampNow;  // this face moves to q: r stays beside q
      }
      if (follows != kNone && target[face.vertex[k]] == kNone) target[face.vertex[k]] = follows;
    });
    WarmUpcomingBlock();
    Position& from = positions[p];
    Position& to = positions[q];
    ForEachWedge(p, [&](uint32_t v) {
      if (target[v] == kNone) {
        uint32_t best = to.wedges;
        float bestDistance = std::numeric_limits<float>::infinity();
        ForEachWedge(q, [&](uint32_t w) {
          const float d = AttributeDistance(v, w);
          if (d < bestDistance) bestDistance = d, best = w;
        });
        target[v] = best;
      }
      removed.push_back(v);
    });

    // Faces across the edge vanish; the rest of p's faces move over to q.
    // A face has one corner at p, so each is seen once here.
    MakeRoom(to, to.liveFaces + from.liveFaces);
    for (uint32_t i = from.liveFaces; i-- > 0;) {
      const uint32_t c = cornerPool[from.cornerBegin + i];
      const uint32_t f = FaceOf(c), k = KOf(c);
      Face& face = faces[f];
      face.vertex[k] = target[face.vertex[k]];
      face.at[k] = q;
      if (face.at[kNext[k]] == q || face.at[kPrev[k]] == q) {
        DropCorner(face.at[kNext[k]], 4 * f + kNext[k]);
        DropCorner(face.at[kPrev[k]], 4 * f + kPrev[k]);
        std::fill_n(face.at, 3, kNone);
      } else {
        cornerPool[to.cornerBegin + to.liveFaces++] = c;
      }
    }
    GiveBlock(from);
    from.liveFaces = 0;
    from.wedges = kNone;
    quadric[q].Add(quadric[p]);
    heap.Remove(p);

    WarmUpcomingFaces();
    for (uint32_t r : neighbours)
      if (positions[r].liveFaces == 0) {
        GiveBlock(positions[r]);
        heap.Remove(r);
        orphans.push_back(r);
      }
    for (uint32_t r : neighbours)
      if (positions[r].liveFaces > 0) Reconsider(r, p, q);
    PlaceOrphans();
  }

  // After p went into q, neighbour r has lost p as a choice and may have gained q. Its other
  // choices and their costs are unchanged, so when its target was the cheapest and not p,
  // comparing with q is enough. Its faces changed, so the target needs checking again.
  void Reconsider(uint32_t r, uint32_t p, uint32_t q) {
    Position& at = positions[r];
    if (r == q || !at.cheapest || at.linked != stampNow || at.target == p) {
      Evaluate(r, false);
      Push(r);
      return;
    }
    const uint8_t tier = at.tier;
    const float before = at.cost;
    at.validated = 0;
    at.tier = 0;
    const double cost = Cost(r, q);
    if (cost < at.cost) {
      at.cost = static_cast<float>(cost);
      at.target = q;
    }
    if (at.tier != tier || at.cost != before) Push(r);
  }

  void Push(uint32_t p) { heap.Update(p, positions[p].tier, positions[p].cost); }

  // Positions left without faces draw nothing: they go at once into a vertex that still
  // has faces, or, when none is left, into the final pool.
  void PlaceOrphans() {
    for (uint32_t r : orphans) {
      ForEachWedge(r, [&](uint32_t v) {
        if (heap.Empty())
          pool.push_back(v);
        else
          Record(v, positions[heap.Top()].wedges);
      });
      positions[r].wedges = kNone;
    }
    orphans.clear();
  }

  // Room for every array that lives through the whole order, from what each takes at most
  // per vertex and per face: one block taken and given back whole. As dozens of arrays
  // that came and went, the allocator handed their pages back to the system after each
  // order, and the next order faulted them all in again.
  static size_t WorkspaceBytes(const CollapseInput& in) {
    constexpr size_t kPerVertex = 7 * sizeof(uint32_t);
    constexpr size_t kPerPosition = sizeof(Position) + sizeof(Vec3) + sizeof(Quadric) + 4 * sizeof(uint32_t);
    // Corner blocks are at most twice the corners, and twice that is reserved.
    constexpr size_t kPerFace = sizeof(Face) + sizeof(uint32_t) + 12 * sizeof(uint32_t);
    return 4096 + size_t{in.vertexCount} * (kPerVertex + kPerPosition) + size_t{in.faceCount} * kPerFace;
  }

  const CollapseInput& in;
  CollapseOrder* out;
  arena::monotonic_buffer_resource workspace;  // the arrays below but the short lists

  arena::vector<Position> positions{&workspace};
  arena::vector<Vec3> point{&workspace};       // per position, in the unit cube
  arena::vector<Quadric> quadric{&workspace};  // per position
  arena::vector<uint32_t> vertexPos{&workspace},
      ownNumber{&workspace};                       // per vertex of the caller: its position, our number
  arena::vector<uint32_t> vertexOf{&workspace};    // per vertex of ours: the caller's number
  arena::vector<uint32_t> wedgeStart{&workspace};  // per position: its first vertex; one more at the end
  arena::vector<uint32_t> removed{&workspace}, target{&workspace};  // in our numbers
  arena::vector<Face> faces{&workspace};
  arena::vector<uint32_t> cornerPool{&workspace};  // the corner blocks of all positions
  uint32_t freeBlocks[32];
  arena::vector<uint32_t> faceInput{&workspace};  // per face: its index in the input
  PositionHeap heap{&workspace};

  uint32_t upcoming = kNone;  // the likely next top, or kNone
  uint32_t stampNow = 0;
  arena::vector<uint32_t> probe{&workspace}, probeStamp{&workspace};  // per vertex: the vertex at q it would follow
  uint32_t probeNow = 0;
  std::vector<std::pair<double, uint32_t>> candidates;
  std::vector<uint32_t> neighbours, orphans, pool;
};

}  // namespace

void ComputeCollapseOrder(const CollapseInput& input, CollapseOrder* order) {
  DROVIK_ASSERT(input.vertexCount > 0, "a collapse order needs a vertex");
  for (uint32_t f = 0; f < input.faceCount * 3; ++f)
    DROVIK_ASSERT(input.indices[f] < input.vertexCount, "a face corner names no vertex");
  Simplifier simplifier(input, order);
  simplifier.Run();
}
