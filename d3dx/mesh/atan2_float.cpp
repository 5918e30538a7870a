// The single-precision arctangent that glibc takes from fdlibm: arguments reduced
// against atan(1/2), atan(1), atan(3/2) and atan(inf), then an odd polynomial of eleven
// terms; atan2 from it by the quadrant, with the same cut-offs for very large and very
// small y/x. The method and its constants are fdlibm's (float version by Ian Lance
// Taylor, Cygnus Support), under this notice:
//
//   Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//   Developed at SunPro, a Sun Microsystems, Inc. business.
//   Permission to use, copy, modify, and distribute this software is freely granted,
//   provided that this notice is preserved.
#include "d3dx/mesh/atan2_float.h"

#if !defined(__GLIBC__)
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

int32_t BitsOf(float f) {
  int32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

constexpr float kAtanHigh[] = {4.6364760399e-01f, 7.8539812565e-01f, 9.8279368877e-01f, 1.5707962513e+00f};
constexpr float kAtanLow[] = {5.0121582440e-09f, 3.7748947079e-08f, 3.4473217170e-08f, 7.5497894159e-08f};
constexpr float kTerms[] = {3.3333334327e-01f, -2.0000000298e-01f, 1.4285714924e-01f, -1.1111110449e-01f,
                            9.0908870101e-02f, -7.6918758452e-02f, 6.6610731184e-02f, -5.8335702866e-02f,
                            4.9768779427e-02f, -3.6531571299e-02f, 1.6285819933e-02f};
constexpr float kPiOver4 = 7.8539818525e-01f;
constexpr float kPiOver2 = 1.5707963705e+00f;
constexpr float kPi = 3.1415927410e+00f;
constexpr float kPiLow = -8.7422776573e-08f;

float Atan(float x) {
  const int32_t hx = BitsOf(x);
  const int32_t ix = hx & 0x7fffffff;
  if (ix >= 0x4c000000) {  // |x| >= 2^25
    if (ix > 0x7f800000) return x + x;
    return hx > 0 ? kAtanHigh[3] + kAtanLow[3] : -kAtanHigh[3] - kAtanLow[3];
  }
  int id = -1;
  if (ix < 0x3ee00000) {            // |x| < 7/16
    if (ix < 0x31000000) return x;  // |x| < 2^-29
  } else {
    x = std::fabs(x);
    if (ix < 0x3f980000) {    // |x| < 19/16
      if (ix < 0x3f300000) {  // |x| < 11/16
        id = 0;
        x = (2.0f * x - 1.0f) / (2.0f + x);
      } else {
        id = 1;
        x = (x - 1.0f) / (x + 1.0f);
      }
    } else if (ix < 0x401c0000) {  // |x| < 39/16
      id = 2;
      x = (x - 1.5f) / (1.0f + 1.5f * x);
    } else {
      id = 3;
      x = -1.0f / x;
    }
  }
  const float z = x * x;
  const float w = z * z;
  const float s1 =
      z * (kTerms[0] + w * (kTerms[2] + w * (kTerms[4] + w * (kTerms[6] + w * (kTerms[8] + w * kTerms[10])))));
  const float s2 = w * (kTerms[1] + w * (kTerms[3] + w * (kTerms[5] + w * (kTerms[7] + w * kTerms[9]))));
  if (id < 0) return x - x * (s1 + s2);
  const float r = kAtanHigh[id] - ((x * (s1 + s2) - kAtanLow[id]) - x);
  return hx < 0 ? -r : r;
}

}  // namespace

float Atan2Float(float y, float x) {
  constexpr float kTiny = 1.0e-30f;
  const int32_t hx = BitsOf(x), hy = BitsOf(y);
  const int32_t ix = hx & 0x7fffffff, iy = hy & 0x7fffffff;
  if (ix > 0x7f800000 || iy > 0x7f800000) return x + y;  // a NaN
  if (hx == 0x3f800000) return Atan(y);                  // x = 1
  const int m = ((hy >> 31) & 1) | ((hx >> 30) & 2);     // 2 * sign of x + sign of y
  if (iy == 0) {
    if (m < 2) return y;
    return m == 2 ? kPi + kTiny : -kPi - kTiny;
  }
  if (ix == 0) return hy < 0 ? -kPiOver2 - kTiny : kPiOver2 + kTiny;
  if (ix == 0x7f800000) {
    static const float kBothInfinite[] = {kPiOver4 + kTiny, -kPiOver4 - kTiny, 3.0f * kPiOver4 + kTiny,
                                          -3.0f * kPiOver4 - kTiny};
    static const float kXInfinite[] = {0.0f, -0.0f, kPi + kTiny, -kPi - kTiny};
    return iy == 0x7f800000 ? kBothInfinite[m] : kXInfinite[m];
  }
  if (iy == 0x7f800000) return hy < 0 ? -kPiOver2 - kTiny : kPiOver2 + kTiny;
  const int32_t k = (iy - ix) >> 23;
  float z;
  if (k > 24) {
    z = kPiOver2 + 0.5f * kPiLow;  // |y/x| > 2^24
  } else if (hx < 0 && k < -60) {
    z = 0.0f;
  } else {
    z = Atan(std::fabs(y / x));
  }
  switch (m) {
    case 0:
      return z;
    case 1:
      return -z;
    case 2:
      return kPi - (z - kPiLow);
    default:
      return (z - kPiLow) - kPi;
  }
}
#endif
