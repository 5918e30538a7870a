// A broken contract stops the program with its message instead of going on with
// a list or an index that no longer holds. Each case breaks one in a child process.
#include "platform/contract.h"

#include <gtest/gtest.h>

#include "d3dx/mesh/collapse_order.h"
#include "d3dx/mesh/fvf_layout.h"
#include "sim/ship_spheres.h"
#include "world/bolt.h"

namespace {

// GoogleTest runs suites whose names end in DeathTest before the others, so the suffix matters.
class ContractDeathTest : public testing::Test {
 protected:
  void SetUp() override {
#ifdef DROVIK_NO_ASSERTS
    // Skipping in SetUp keeps the test body from running; without the checks, the broken calls
    // would carry on instead of stopping.
    GTEST_SKIP() << "a release build checks no contracts";
#endif
  }
};

TEST_F(ContractDeathTest, AssertNamesTheBrokenConditionAndItsMessage) {
  const int count = 0;
  // The expected text is a regular expression, so the parentheses around the printed condition are
  // escaped.
  EXPECT_DEATH(DROVIK_ASSERT(count > 0, "a count above 0"), "contract broken: a count above 0 \\(count > 0\\)");
}

// The statement runs in the child process, so the ships it makes and the link it breaks do not
// reach the tests that follow.
TEST_F(ContractDeathTest, DestroyingAShipWhoseLinkIsBrokenStops) {
  EXPECT_DEATH(
      {
        CreateShip();
        Ship* second = CreateShip();
        second->prev = nullptr;  // the list still holds it, the link does not
        DestroyShip(second);
      },
      "the ship is not in ShipList");
}

// The first removal is valid and takes the bolt off the list; the second, with the same pointer,
// must stop.
TEST_F(ContractDeathTest, RemovingABoltTwiceStops) {
  EXPECT_DEATH(
      {
        Ship* shooter = CreateShip();
        shooter->fireTimer = 1.0f;
        FireVolley(shooter);
        Bolt* bolt = World.BoltList.tail;
        RemoveBolt(bolt);
        RemoveBolt(bolt);
      },
      "the bolt is not in BoltList");
}

// Valid indices run from 0 to count - 1, so count itself is the first one past the end.
TEST_F(ContractDeathTest, RemovingASpherePastTheGatheredShipsStops) {
  EXPECT_DEATH(
      {
        CreateShip();
        ShipSpheres spheres;
        GatherShipSpheres(&spheres);
        RemoveShipSphere(&spheres, spheres.count);
      },
      "the sphere index is past the gathered ships");
}

TEST_F(ContractDeathTest, ACollapseOrderOfNoVerticesStops) {
  CollapseInput input;
  // The layout is filled in so that the lack of vertices is what stops the call.
  input.layout = LayoutOf(D3DFVF_XYZ);
  CollapseOrder order;
  EXPECT_DEATH(ComputeCollapseOrder(input, &order), "a collapse order needs a vertex");
}

TEST_F(ContractDeathTest, AFaceCornerPastTheVerticesStops) {
  const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // Three vertices allow the corners 0 to 2, so 3 is the smallest index that names none.
  const uint32_t indices[3] = {0, 1, 3};
  const DWORD attributes[1] = {0};
  CollapseInput input;
  input.vertices = reinterpret_cast<const BYTE*>(positions);
  input.layout = LayoutOf(D3DFVF_XYZ);
  input.vertexCount = 3;
  input.indices = indices;
  input.attributes = attributes;
  input.faceCount = 1;
  CollapseOrder order;
  EXPECT_DEATH(ComputeCollapseOrder(input, &order), "a face corner names no vertex");
}

}  // namespace
