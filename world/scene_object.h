#pragma once
// Everything placed in the world: a world matrix whose rows are the object's
// right, up and forward axes and its translation, and the model it is drawn with.
#include "platform/d3dx_math.h"
#include "platform/d3dx_mesh.h"

struct SceneObject {
  SceneObject();
  virtual ~SceneObject() = default;

  int id = 0;                              // ship number; meaningless for other objects
  Mat4 world;                              // identity at construction
  Vec3 position;                           // the authority; row 3 of world follows it
  ID3DXPMesh* mesh = nullptr;              // null when the object has no model
  ID3DXBuffer* adjacency = nullptr;        // face adjacency from the model load
  D3DMATERIAL8* materials = nullptr;       // materialCount entries
  IDirect3DTexture8** textures = nullptr;  // materialCount entries; null entry = untextured
  DWORD materialCount = 0;
  int visible = 1;       // 1 when the last visibility test passed
  float radius = -1.0f;  // bounding radius; -1 means no model
};

// Turns every axis row of the object's world matrix by angle radians about its
// own axis (0 right, 1 up, 2 forward); the translation row is then position.
void RotateAboutAxis(SceneObject* object, float angle, int axis);
// Moves the object distance units along its own axis (0 right, 1 up, 2 forward).
void MoveAlongAxis(SceneObject* object, int axis, float distance);
// Where MoveAlongAxis would put the object, without moving it.
Vec3 AlongAxis(const SceneObject& object, int axis, float distance);
// Puts the object at position; row 4 of world follows it.
void MoveTo(SceneObject* object, const Vec3& position);
