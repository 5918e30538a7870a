#pragma once
// Ray against the faces of a mesh's drawable geometry, both windings, nearest hit with
// t >= 0, t in multiples of the direction's length (point = origin + t * dir). Among faces
// hit at the same t the lowest face index wins, so both ways below give the same answer.
#include "platform/d3dx_mesh.h"

struct RayHit {
  bool hit = false;
  DWORD face = 0;      // index in the geometry's face order
  float u = 0, v = 0;  // point = v0 + u (v1 - v0) + v (v2 - v0)
  float t = 0;
};

// Every face in turn: the plain answer the faster one is held to.
RayHit IntersectReference(const MeshGeometry& geometry, const Vec3& origin, const Vec3& dir);

// Through a bounding-volume tree kept per geometry revision (a few meshes at a time);
// a mesh whose detail changed gets its new tree in the memory of its old one.
// Several threads may trace at once, while none changes the mesh.
RayHit IntersectAccelerated(const MeshGeometry& geometry, const Vec3& origin, const Vec3& dir);
