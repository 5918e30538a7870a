#pragma once
// Vectors and matrices of the world, in Direct3D's conventions:
// - left-handed coordinates; an object's right, up and forward axes are +x, +y, +z
//   as seen from the object itself;
// - Mat4 is stored row by row (m[row][column]) and points are row vectors:
//   p' = (p, 1) x M, so A x B transforms first by A, then by B;
// - a world matrix holds the right, up and forward axes in rows 0 to 2 and the
//   translation in row 3; column 3 stays (0, 0, 0, 1).
// Conversion to OpenGL's convention happens only in the GL device.
#include <cmath>
#include <cstring>

#include "platform/d3d_matrix.h"

struct Vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;

  Vec3() = default;
  constexpr Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

  Vec3& operator+=(const Vec3& b) {
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
  }
  // The reciprocal is formed once, as D3DX does; a zero divisor gives IEEE results.
  Vec3& operator/=(float s) {
    const float r = 1.0f / s;
    x *= r;
    y *= r;
    z *= r;
    return *this;
  }
  Vec3 operator-(const Vec3& b) const { return {x - b.x, y - b.y, z - b.z}; }
  Vec3 operator+(const Vec3& b) const { return {x + b.x, y + b.y, z + b.z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  bool operator==(const Vec3&) const = default;
};

struct Vec4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// MatrixStorage is the device's matrix record (float m[4][4]): our own on Linux, the
// system's D3DMATRIX on Windows, so that a Mat4 goes to SetTransform as it is.
struct Mat4 : MatrixStorage {
  Mat4() : MatrixStorage{} {}

  Vec3 Row(int i) const { return {m[i][0], m[i][1], m[i][2]}; }
  void SetRow(int i, const Vec3& v) {
    m[i][0] = v.x;
    m[i][1] = v.y;
    m[i][2] = v.z;
  }
  bool operator==(const Mat4& o) const { return std::memcmp(m, o.m, sizeof m) == 0; }
};

using D3DXVECTOR3 = Vec3;
using D3DXVECTOR4 = Vec4;
using D3DXMATRIX = Mat4;

inline Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float D3DXVec3Length(const Vec3* a) { return std::sqrt(a->x * a->x + a->y * a->y + a->z * a->z); }
inline float D3DXVec3Dot(const Vec3* a, const Vec3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }
// The dot product summed in double precision and rounded to float once: a coordinate in
// another object's frame that decisions compare against thresholds.
inline float DotRoundedOnce(const Vec3& a, const Vec3& b) {
  return static_cast<float>(static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
                            static_cast<double>(a.z) * b.z);
}
inline Vec3* D3DXVec3Cross(Vec3* out, const Vec3* a, const Vec3* b) {
  *out = Cross(*a, *b);
  return out;
}

inline Mat4* D3DXMatrixIdentity(Mat4* out) {
  *out = Mat4{};
  for (int i = 0; i < 4; ++i) out->m[i][i] = 1.0f;
  return out;
}

inline Mat4 IdentityMatrix() {
  Mat4 m;
  D3DXMatrixIdentity(&m);
  return m;
}

// out may alias a or b.
inline Mat4* D3DXMatrixMultiply(Mat4* out, const Mat4* a, const Mat4* b) {
  Mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
  *out = r;
  return out;
}

inline Mat4* D3DXMatrixTranslation(Mat4* out, float x, float y, float z) {
  D3DXMatrixIdentity(out);
  out->m[3][0] = x;
  out->m[3][1] = y;
  out->m[3][2] = z;
  return out;
}

// Rotation by angle radians about the direction v, which is normalised first.
inline Mat4* D3DXMatrixRotationAxis(Mat4* out, const Vec3* v, float angle) {
  Vec3 u = *v;
  u /= D3DXVec3Length(v);
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  const float x = u.x, y = u.y, z = u.z;
  D3DXMatrixIdentity(out);
  out->m[0][0] = t * x * x + c;
  out->m[0][1] = t * x * y + s * z;
  out->m[0][2] = t * x * z - s * y;
  out->m[1][0] = t * x * y - s * z;
  out->m[1][1] = t * y * y + c;
  out->m[1][2] = t * y * z + s * x;
  out->m[2][0] = t * x * z + s * y;
  out->m[2][1] = t * y * z - s * x;
  out->m[2][2] = t * z * z + c;
  return out;
}

// General 4x4 inverse by cofactors. A singular matrix gives null and leaves out untouched.
inline Mat4* D3DXMatrixInverse(Mat4* out, float* determinant, const Mat4* mat) {
  const float* a = &mat->m[0][0];
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] -
           a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] +
           a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] -
           a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] +
            a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
            a[8] * a[2] * a[5];
  const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  if (determinant) *determinant = det;
  if (det == 0.0f || !std::isfinite(det)) return nullptr;
  const float r = 1.0f / det;
  for (int i = 0; i < 16; ++i) (&out->m[0][0])[i] = inv[i] * r;
  return out;
}

// (p, 1) x M as four components.
inline Vec4* D3DXVec3Transform(Vec4* out, const Vec3* p, const Mat4* m) {
  Vec4 r;
  r.x = p->x * m->m[0][0] + p->y * m->m[1][0] + p->z * m->m[2][0] + m->m[3][0];
  r.y = p->x * m->m[0][1] + p->y * m->m[1][1] + p->z * m->m[2][1] + m->m[3][1];
  r.z = p->x * m->m[0][2] + p->y * m->m[1][2] + p->z * m->m[2][2] + m->m[3][2];
  r.w = p->x * m->m[0][3] + p->y * m->m[1][3] + p->z * m->m[2][3] + m->m[3][3];
  *out = r;
  return out;
}

// Left-handed perspective: yScale = cot(fovy / 2), xScale = yScale / aspect.
inline Mat4* D3DXMatrixPerspectiveFovLH(Mat4* out, float fovy, float aspect, float zn, float zf) {
  *out = Mat4{};
  const float yScale = 1.0f / std::tan(fovy / 2.0f);
  out->m[0][0] = yScale / aspect;
  out->m[1][1] = yScale;
  out->m[2][2] = zf / (zf - zn);
  out->m[2][3] = 1.0f;
  out->m[3][2] = -zn * zf / (zf - zn);
  return out;
}
