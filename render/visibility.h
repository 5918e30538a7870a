#pragma once
#include "world/scene_object.h"

// Frustum test of the object's bounding sphere in the player's frame; sets visible
// and counts visibleObjects. Does nothing without a player ship.
void IsVisible(SceneObject* object);
