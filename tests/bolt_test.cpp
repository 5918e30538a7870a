/*
 * Checks a bolt's life outside its flight: the values it starts with, its place in the doubly
 * linked World.BoltList, and the volley that creates bolts from a ship. The constructor appends a
 * bolt to the list and RemoveBolt only takes it out, so whoever removes one also deletes it. The
 * list is read from both ends, since a broken link may show in one direction alone. FireVolley
 * depends on the shooter's fireTimer, and takes the bolts' places and axes from the shooter's
 * world matrix.
 */
#include "world/bolt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "support/world_fixture.h"

namespace {

std::vector<const Bolt*> BoltsForward() {
  std::vector<const Bolt*> out;
  for (const Bolt* b = World.BoltList.head; b; b = b->next) out.push_back(b);
  return out;
}

// Follows the prev links from the tail and inserts at the front, so an intact list gives the same
// order as BoltsForward.
std::vector<const Bolt*> BoltsBackward() {
  std::vector<const Bolt*> out;
  for (const Bolt* b = World.BoltList.tail; b; b = b->prev) out.insert(out.begin(), b);
  return out;
}

}  // namespace

using BoltTest = WorldTest;

TEST_F(BoltTest, NewBoltHasItsValuesAndBecomesHeadAndTailOfAnEmptyList) {
  Ship* shooter = CreateShip();
  const Bolt* bolt = new Bolt(shooter, Vec3(0, 0, 0));
  EXPECT_EQ(World.BoltList.head, bolt);
  EXPECT_EQ(World.BoltList.tail, bolt);
  EXPECT_EQ(bolt->prev, nullptr);
  EXPECT_EQ(bolt->next, nullptr);
  EXPECT_EQ(bolt->speed, 20000.0f);
  EXPECT_EQ(bolt->damage, 30.0f);
  EXPECT_EQ(bolt->lifetime, 1.0f);
  EXPECT_EQ(bolt->age, 0.0f);
  EXPECT_EQ(bolt->radius, 100.0f);
  EXPECT_EQ(bolt->visible, 1);
  EXPECT_EQ(bolt->mesh, nullptr);
  EXPECT_EQ(bolt->materialCount, 0u);
}

struct RemoveCase {
  const char* name;
  int count;
  int removed;
};

class RemoveBoltLinks : public WorldTest, public testing::WithParamInterface<RemoveCase> {};

TEST_P(RemoveBoltLinks, KeepsTheRestLinkedInOrderBothWays) {
  const RemoveCase& c = GetParam();
  Ship* shooter = CreateShip();
  std::vector<Bolt*> bolts;
  // New bolts join at the tail, so the order of creation is the expected order of the list.
  for (int i = 0; i < c.count; ++i) bolts.push_back(new Bolt(shooter, Vec3(static_cast<float>(i), 0, 0)));
  Bolt* removed = bolts[c.removed];
  // RemoveBolt unlinks without freeing. The delete has to come second, because unlinking still
  // needs the bolt's own links.
  RemoveBolt(removed);
  delete removed;
  bolts.erase(bolts.begin() + c.removed);
  const std::vector<const Bolt*> expected(bolts.begin(), bolts.end());
  EXPECT_EQ(BoltsForward(), expected);
  EXPECT_EQ(BoltsBackward(), expected);
  // After the only bolt is removed, both ends must be null rather than keep pointing at freed
  // memory.
  EXPECT_EQ(World.BoltList.head, bolts.empty() ? nullptr : bolts.front());
  EXPECT_EQ(World.BoltList.tail, bolts.empty() ? nullptr : bolts.back());
}

INSTANTIATE_TEST_SUITE_P(Bolt, RemoveBoltLinks,
                         testing::Values(RemoveCase{"Only", 1, 0}, RemoveCase{"Head", 4, 0}, RemoveCase{"Tail", 4, 3},
                                         RemoveCase{"Middle", 4, 1}),
                         [](const testing::TestParamInfo<RemoveCase>& info) { return info.param.name; });

struct GateCase {
  const char* name;
  float fireTimer;
  bool fires;
};

class VolleyGate : public WorldTest, public testing::WithParamInterface<GateCase> {};

TEST_P(VolleyGate, FiresOnlyAboveThreeTenthsOfASecond) {
  const GateCase& c = GetParam();
  Ship* shooter = CreateShip();
  shooter->fireTimer = c.fireTimer;
  FireVolley(shooter);
  EXPECT_EQ(BoltsForward().size(), c.fires ? 2u : 0u);
  // Firing sets the timer back to zero. A refused volley leaves it untouched, so the time already
  // waited is not lost.
  EXPECT_EQ(shooter->fireTimer, c.fires ? 0.0f : c.fireTimer);
}

// The float nearest 0.3 lies just above the double 0.3; the float below it lies under.
INSTANTIATE_TEST_SUITE_P(Bolt, VolleyGate,
                         testing::Values(GateCase{"NearestFloat", 0.3f, true},
                                         GateCase{"FloatBelow", std::nextafter(0.3f, 0.0f), false},
                                         GateCase{"Zero", 0.0f, false}, GateCase{"Long", 5.0f, true}),
                         [](const testing::TestParamInfo<GateCase>& info) { return info.param.name; });

TEST_F(BoltTest, VolleyOfAnUnturnedShooterStartsAtItsGuns) {
  Ship* shooter = CreateShip();
  const Vec3 p(1000.0f, -200.0f, 30.0f);
  // The ship is unturned, so its own axes are the world's and the three moves add up to p.
  MoveAlongAxis(shooter, 0, p.x);
  MoveAlongAxis(shooter, 1, p.y);
  MoveAlongAxis(shooter, 2, p.z);
  shooter->fireTimer = 1.0f;
  FireVolley(shooter);
  const std::vector<const Bolt*> bolts = BoltsForward();
  ASSERT_EQ(bolts.size(), 2u);
  // The guns sit 60 to either side, 5 below and 100 ahead, so the right-hand bolt starts at (1060,
  // -205, 130).
  EXPECT_EQ(bolts[0]->position, p + Vec3(60.0f, -5.0f, 100.0f));  // right-hand first
  EXPECT_EQ(bolts[1]->position, p + Vec3(-60.0f, -5.0f, 100.0f));
  for (const Bolt* bolt : bolts) {
    // Rows 0 to 2 are the shooter's axes, copied exactly. Row 3 is the bolt's own position, not
    // the shooter's.
    for (int row = 0; row < 3; ++row) EXPECT_EQ(bolt->world.Row(row), shooter->world.Row(row));
    EXPECT_EQ(bolt->world.Row(3), bolt->position);
  }
}

TEST_F(BoltTest, VolleyOfAQuarterTurnedShooterFollowsItsAxes) {
  Ship* shooter = CreateShip();
  RotateAboutAxis(shooter, std::numbers::pi_v<float> / 2.0f, 1);  // forward +x, right -z
  const Vec3 p(500.0f, 50.0f, -700.0f);
  shooter->position = p;
  // Set along with position, so that both records of the ship's place agree before it fires.
  shooter->world.SetRow(3, p);
  shooter->fireTimer = 1.0f;
  FireVolley(shooter);
  ASSERT_NE(World.BoltList.head, nullptr);
  const Bolt* right = World.BoltList.head;
  // 100 ahead is now +x and 60 to the right is -z, which gives (600, 45, -760).
  const Vec3 expected = p + Vec3(100.0f, -5.0f, -60.0f);
  // Compared with a tolerance, because the cosine of a quarter turn is not exactly zero in floats.
  EXPECT_NEAR(right->position.x, expected.x, 1e-3f);
  EXPECT_NEAR(right->position.y, expected.y, 1e-3f);
  EXPECT_NEAR(right->position.z, expected.z, 1e-3f);
  EXPECT_EQ(right->world.Row(2), shooter->world.Row(2));  // flies along the shooter's nose
  EXPECT_EQ(right->world.Row(3), right->position);
}
