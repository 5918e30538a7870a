#pragma once
#include "world/scene_object.h"

// Where the view is taken from: the player's ship's position and axes as they stand.
struct ViewPoint {
  Vec3 position, right, up, forward;
};
ViewPoint ViewFrom(const SceneObject& eye);

// Frustum test of the object's bounding sphere in the frame of the view point.
bool InView(const SceneObject& object, const ViewPoint& eye);

// The same from the player's ship; sets visible and counts visibleObjects. Does nothing
// without a player ship.
void IsVisible(SceneObject* object);
