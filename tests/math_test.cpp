#include <gtest/gtest.h>

#include "world/math.h"

TEST(Math, IdentityTimesIdentity) {
  Mat4 a = IdentityMatrix(), out;
  D3DXMatrixMultiply(&out, &a, &a);
  EXPECT_EQ(out, a);
}
