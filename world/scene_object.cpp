#include "world/scene_object.h"

SceneObject::SceneObject() { D3DXMatrixIdentity(&world); }

void RotateAboutAxis(SceneObject* object, float angle, int axis) {
  Mat4& world = object->world;
  // Clear the translation so the product turns the axis rows only.
  world.SetRow(3, Vec3(0.0f, 0.0f, 0.0f));
  const Vec3 about = world.Row(axis);
  Mat4 rotation;
  D3DXMatrixRotationAxis(&rotation, &about, angle);
  D3DXMatrixMultiply(&world, &world, &rotation);
  world.SetRow(3, object->position);
}

Vec3 AlongAxis(const SceneObject& object, int axis, float distance) {
  const Vec3 along = object.world.Row(axis);
  const Vec3& p = object.position;
  return Vec3(p.x + distance * along.x, p.y + distance * along.y, p.z + distance * along.z);
}

void MoveTo(SceneObject* object, const Vec3& position) {
  object->world.SetRow(3, position);
  object->position = position;
}

void MoveAlongAxis(SceneObject* object, int axis, float distance) {
  MoveTo(object, AlongAxis(*object, axis, distance));
}
