/*
 * Checks the matrix and vector arithmetic of the D3DX-style functions, and the turn and move of a
 * scene object that build on it. Matrices hold row vectors: rows 0 to 2 are the object's right, up
 * and forward axes and row 3 is its translation. The object keeps its position beside the matrix,
 * and the tests pin down that the position is the master: a turn or a move writes it into row 3,
 * whatever stood there. Results that pass through sines and roots are compared within a tolerance,
 * copied or bit-critical ones exactly.
 */
#include <gtest/gtest.h>

#include "platform/d3dx_math.h"

TEST(Math, IdentityTimesIdentity) {
  Mat4 a = IdentityMatrix(), out;
  D3DXMatrixMultiply(&out, &a, &a);
  EXPECT_EQ(out, a);
}

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "world/scene_object.h"

namespace {

constexpr float kQuarter = std::numbers::pi_v<float> / 2.0f;
// The cosine of the float nearest to a quarter turn is tiny but not zero, so turned axes cannot be
// compared exactly.
constexpr float kTolerance = 1e-6f;

// Looks at the first three columns only; the fourth needs a check of its own.
void ExpectRowNear(const Mat4& m, int row, const Vec3& expected) {
  EXPECT_NEAR(m.m[row][0], expected.x, kTolerance) << "row " << row;
  EXPECT_NEAR(m.m[row][1], expected.y, kTolerance) << "row " << row;
  EXPECT_NEAR(m.m[row][2], expected.z, kTolerance) << "row " << row;
}

// A general matrix with distinct entries.
Mat4 SampleMatrix() {
  Mat4 m;
  // The entries lie between -4.5 and 5.5 and are never zero, the fourth column included; row 0 is
  // -4.5, -1.5, 1.5, 4.5.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.m[i][j] = static_cast<float>((i * 7 + j * 3) % 11) - 4.5f;
  return m;
}

}  // namespace

// The three vectors are the expected rows 0, 1 and 2 after a quarter turn from the unturned state.
struct QuarterTurnCase {
  const char* name;
  int axis;
  Vec3 right, up, forward;
};

class QuarterTurn : public testing::TestWithParam<QuarterTurnCase> {};

TEST_P(QuarterTurn, TurnsTheOtherTwoAxesAndKeepsTheChosenOne) {
  const QuarterTurnCase& c = GetParam();
  SceneObject object;
  object.position = Vec3(3.0f, -4.0f, 5.0f);
  RotateAboutAxis(&object, kQuarter, c.axis);
  ExpectRowNear(object.world, 0, c.right);
  ExpectRowNear(object.world, 1, c.up);
  ExpectRowNear(object.world, 2, c.forward);
  ExpectRowNear(object.world, c.axis, IdentityMatrix().Row(c.axis));  // the chosen axis stays put
  // Exact, because the position must arrive in row 3 without being rotated.
  EXPECT_EQ(object.world.Row(3), object.position);
  EXPECT_EQ(object.world.m[3][3], 1.0f);
}

// AboutUp, for example, takes right (1, 0, 0) to (0, 0, -1) and forward (0, 0, 1) to (1, 0, 0).
// The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Math, QuarterTurn,
                         testing::Values(QuarterTurnCase{"AboutRight", 0, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
                                         QuarterTurnCase{"AboutUp", 1, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
                                         QuarterTurnCase{"AboutForward", 2, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}),
                         [](const testing::TestParamInfo<QuarterTurnCase>& info) { return info.param.name; });

TEST(Math, RotateByZeroKeepsTheAxesAndRestoresTheTranslationRow) {
  SceneObject object;
  RotateAboutAxis(&object, 0.7f, 1);
  RotateAboutAxis(&object, -0.3f, 0);
  const Mat4 before = object.world;
  object.position = Vec3(10.0f, 20.0f, 30.0f);
  object.world.SetRow(3, Vec3(-1.0f, 99.0f, 7.0f));  // stale translation
  RotateAboutAxis(&object, 0.0f, 2);
  // Compared exactly: a turn by zero may not add rounding to axes that are already turned.
  for (int row = 0; row < 3; ++row) EXPECT_EQ(object.world.Row(row), before.Row(row));
  EXPECT_EQ(object.world.Row(3), object.position);
}

// The turn as the D3DX calls make it: the translation row cleared, the rotation about
// the axis row, the product, the position put back. The game's turn must give every
// bit of it, a -0, an infinity or a stale translation row included.
TEST(Math, RotateAboutAxisGivesTheBitsOfTheD3dxProduct) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float corner;    // m[3][3]
    float oddEntry;  // put in row 0, column 3
    Vec3 staleRow;   // row 3 before the turn
  };
  const Case cases[] = {
      {"plain", 1.0f, 0.0f, {1.0f, 2.0f, 3.0f}},
      {"negative zeros", -0.0f, -0.0f, {-0.0f, 0.0f, -0.0f}},
      {"general", 2.5f, 0.75f, {-7.0f, 8.0f, 9.0f}},
      {"infinite", 1.0f, inf, {inf, -inf, 0.0f}},
  };
  for (const Case& c : cases)
    for (int axis = 0; axis < 3; ++axis)
      for (const float angle : {0.3f, -0.0166667f, 2.0f}) {
        SceneObject object;
        object.world = SampleMatrix();
        object.world.m[3][3] = c.corner;
        object.world.m[0][3] = c.oddEntry;
        object.world.SetRow(3, c.staleRow);
        object.position = Vec3(10.5f, -0.0f, 3.25f);

        Mat4 expected = object.world;
        expected.SetRow(3, Vec3(0.0f, 0.0f, 0.0f));
        // Copied out before the product overwrites the matrix. The sample rows are not of unit
        // length, so the axis is also normalised on the way.
        const Vec3 about = expected.Row(axis);
        Mat4 rotation;
        D3DXMatrixRotationAxis(&rotation, &about, angle);
        D3DXMatrixMultiply(&expected, &expected, &rotation);
        expected.SetRow(3, object.position);

        RotateAboutAxis(&object, angle, axis);
        // Bytes are compared because == takes -0 for +0 and a NaN for unequal to itself. NaNs do
        // occur: in the infinite case row 0 multiplies its infinity by the zeros in the rotation's
        // last row.
        EXPECT_EQ(std::memcmp(object.world.m, expected.m, sizeof expected.m), 0)
            << c.name << ", axis " << axis << ", angle " << angle;
      }
}

struct MoveCase {
  const char* name;
  int axis;
  float distance;
  Vec3 expected;
};

class MoveAlong : public testing::TestWithParam<MoveCase> {};

TEST_P(MoveAlong, MovesAlongTheOwnAxisAndWritesTheTranslationRow) {
  const MoveCase& c = GetParam();
  SceneObject object;
  MoveAlongAxis(&object, c.axis, c.distance);
  EXPECT_EQ(object.position, c.expected);
  EXPECT_EQ(object.world.Row(3), object.position);
}

INSTANTIATE_TEST_SUITE_P(Math, MoveAlong,
                         testing::Values(MoveCase{"Forward", 2, 5.0f, {0, 0, 5}}, MoveCase{"Right", 0, 5.0f, {5, 0, 0}},
                                         MoveCase{"DownTheUpAxis", 1, -2.5f, {0, -2.5f, 0}},
                                         MoveCase{"NoDistance", 2, 0.0f, {0, 0, 0}}),
                         [](const testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

// The turn leaves row 3 at the origin and the position is set afterwards, so a move that started
// from the row would end at x = 10 instead of 1 + 10 = 11.
TEST(Math, MoveAlongATurnedAxisStartsFromPositionNotTheOldRow) {
  SceneObject object;
  RotateAboutAxis(&object, kQuarter, 1);  // forward is now +x
  object.position = Vec3(1.0f, 2.0f, 3.0f);
  MoveAlongAxis(&object, 2, 10.0f);
  EXPECT_NEAR(object.position.x, 11.0f, 1e-5f);
  EXPECT_NEAR(object.position.y, 2.0f, 1e-5f);
  EXPECT_NEAR(object.position.z, 3.0f, 1e-5f);
  EXPECT_EQ(object.world.Row(3), object.position);
}

TEST(Math, RotationAxisIsNormalisedFirst) {
  // The second vector is three times the first: lengths 1 and 3, one direction.
  const Vec3 unit(0.0f, 0.6f, 0.8f), longer(0.0f, 1.8f, 2.4f);
  Mat4 a, b;
  D3DXMatrixRotationAxis(&a, &unit, 0.9f);
  D3DXMatrixRotationAxis(&b, &longer, 0.9f);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], kTolerance);
}

TEST(Math, MultiplyIntoItsOwnInputGivesTheSameProduct) {
  const Mat4 a = SampleMatrix();
  Mat4 b;
  const Vec3 axis(1.0f, 2.0f, 3.0f);
  D3DXMatrixRotationAxis(&b, &axis, 0.4f);
  // Each entry of a product needs a whole row and a whole column, so writing results straight into
  // an input would spoil later entries. Both inputs are tried as the output.
  Mat4 separate, aliasedFirst = a, aliasedSecond = b;
  D3DXMatrixMultiply(&separate, &a, &b);
  D3DXMatrixMultiply(&aliasedFirst, &aliasedFirst, &b);
  D3DXMatrixMultiply(&aliasedSecond, &a, &aliasedSecond);
  EXPECT_EQ(aliasedFirst, separate);
  EXPECT_EQ(aliasedSecond, separate);
}

TEST(Math, InverseOfASingularMatrixFailsAndLeavesTheOutputAlone) {
  Mat4 singular = IdentityMatrix();
  // A row of zeros makes the determinant 0.
  singular.SetRow(2, Vec3(0.0f, 0.0f, 0.0f));
  singular.m[2][3] = 0.0f;
  const Mat4 sentinel = SampleMatrix();
  Mat4 out = sentinel;
  EXPECT_EQ(D3DXMatrixInverse(&out, nullptr, &singular), nullptr);
  EXPECT_EQ(out, sentinel);
}

TEST(Math, InverseOfARigidMatrixUndoesIt) {
  SceneObject object;
  RotateAboutAxis(&object, 0.8f, 0);
  RotateAboutAxis(&object, -1.3f, 2);
  object.position = Vec3(100.0f, -50.0f, 25.0f);
  // Setting the position alone leaves row 3 behind; this move also brings the matrix up to date,
  // which the transform of the position below depends on.
  MoveAlongAxis(&object, 2, 10.0f);
  Mat4 inverse, product;
  ASSERT_NE(D3DXMatrixInverse(&inverse, nullptr, &object.world), nullptr);
  D3DXMatrixMultiply(&product, &object.world, &inverse);
  const Mat4 identity = IdentityMatrix();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.m[i][j], identity.m[i][j], 1e-5f);
  Vec4 p;
  // Seen from the object itself, its own position is the origin. The tolerance is wider here
  // because coordinates near 100 cancel out.
  D3DXVec3Transform(&p, &object.position, &inverse);
  EXPECT_NEAR(p.x, 0.0f, 1e-4f);
  EXPECT_NEAR(p.y, 0.0f, 1e-4f);
  EXPECT_NEAR(p.z, 0.0f, 1e-4f);
  EXPECT_EQ(p.w, 1.0f);
}

TEST(Math, DivisionMultipliesByTheReciprocal) {
  Vec3 a(1.0f, -2.0f, 3.0f);
  // 1/4 is exact in binary, so the quotients can be compared exactly.
  a /= 4.0f;
  EXPECT_EQ(a, Vec3(0.25f, -0.5f, 0.75f));

  Vec3 b(1.0f, 0.0f, -2.0f);
  // The reciprocal of zero is infinity: 1 gives +infinity, -2 gives -infinity, and 0 times
  // infinity gives NaN. Callers get no guard against a zero divisor.
  b /= 0.0f;
  EXPECT_EQ(b.x, std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(b.y));
  EXPECT_EQ(b.z, -std::numeric_limits<float>::infinity());
}
