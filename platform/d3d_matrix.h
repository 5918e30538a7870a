#pragma once
// The matrix record the device takes. On Linux it is our own and D3DMATRIX is Mat4 itself.
struct MatrixStorage {
  float m[4][4];
};

struct Mat4;
using D3DMATRIX = Mat4;
