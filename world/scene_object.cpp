#include "world/scene_object.h"

#include <cstring>

SceneObject::SceneObject() { D3DXMatrixIdentity(&world); }

void RotateAboutAxis(SceneObject* object, float angle, int axis) {
  Mat4& world = object->world;
  const Vec3 about = world.Row(axis);
  Mat4 rotation;
  D3DXMatrixRotationAxis(&rotation, &about, angle);
  // The world matrix, its translation row cleared, times the rotation: the axis rows
  // turn, each as D3DXMatrixMultiply forms it; the translation row becomes
  // (position, +0 + m[3][3]).
  for (int i = 0; i < 3; ++i) {
    const float a0 = world.m[i][0], a1 = world.m[i][1], a2 = world.m[i][2], a3 = world.m[i][3];
    float row[4];
    for (int j = 0; j < 4; ++j)
      row[j] = a0 * rotation.m[0][j] + a1 * rotation.m[1][j] + a2 * rotation.m[2][j] + a3 * rotation.m[3][j];
    std::memcpy(world.m[i], row, sizeof row);
  }
  // That row is written only when it changes: it usually holds those values already,
  // and the pilots of other ships read the position beside it meanwhile.
  const Vec3& p = object->position;
  const float translation[4] = {p.x, p.y, p.z, 0.0f + world.m[3][3]};
  if (std::memcmp(world.m[3], translation, sizeof translation) != 0)
    std::memcpy(world.m[3], translation, sizeof translation);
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
