#pragma once
// atan2 in single precision as glibc computes it, which the meshes' normals (and so
// the fingerprints of the models that come without normals) were fixed with. Other C
// libraries (musl, the web build's) round about one angle in five hundred to the
// neighbouring float, so they get the same method (fdlibm's, which glibc uses).
#if defined(__GLIBC__)
#include <cmath>

inline float Atan2Float(float y, float x) { return std::atan2(y, x); }
#else
float Atan2Float(float y, float x);
#endif
