#pragma once
// The world, view and projection matrices a device draws with, as SetTransform sets
// them; every device starts with all three the identity.
#include "platform/d3d8.h"
#include "platform/d3dx_math.h"

struct DeviceTransforms {
  Mat4 world = IdentityMatrix();
  Mat4 view = IdentityMatrix();
  Mat4 projection = IdentityMatrix();

  // Keeps matrix as the transform state names; false, keeping nothing, for a state
  // other than the three.
  bool Set(D3DTRANSFORMSTATETYPE state, const D3DMATRIX& matrix) {
    switch (state) {
      case D3DTS_WORLD:
        world = matrix;
        return true;
      case D3DTS_VIEW:
        view = matrix;
        return true;
      case D3DTS_PROJECTION:
        projection = matrix;
        return true;
      default:
        return false;
    }
  }
};
