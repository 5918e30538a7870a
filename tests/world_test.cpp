/*
 * Checks the ship world: how ships are made and linked, destroyed, moved, spawned as a fleet and
 * given targets, and how the resets bring shared state back. The tests work on globals such as
 * World, Frame, Settings, Objects, Input and Render, which the WorldTest fixture and its helpers
 * share with the code under test. Tests of random placement and choice seed the generator, draw
 * the expected values themselves, seed it again and then run the code, so the number and order of
 * draws is part of what they hold fixed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/frame_timer.h"
#include "app/keyboard.h"
#include "entry/process_objects.h"
#include "render/render_state.h"
#include "sim/ship_spheres.h"
#include "support/world_fixture.h"
#include "world/random.h"

namespace {

// Width of the cube the fleet is spawned in. A draw of 0 to 29999 less 15000 gives -15000 to
// 14999, so the lower bound can be reached and the upper one cannot.
constexpr float kSpawnSpan = 30000.0f;

}  // namespace

TEST_F(WorldTest, NewShipHasTheConstructionValuesAndJoinsTheTail) {
  Ship* first = CreateShip();
  Ship* second = CreateShip();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->id, 1);
  EXPECT_EQ(second->id, 2);
  EXPECT_EQ(World.NextShipId, 3);
  EXPECT_EQ(second->world, IdentityMatrix());
  EXPECT_EQ(second->position, Vec3(0, 0, 0));
  EXPECT_EQ(second->mesh, nullptr);
  EXPECT_EQ(second->materialCount, 0u);
  EXPECT_EQ(second->visible, 1);
  // A ship without a model has radius -1; SpawnFleet later replaces it with the model's radius.
  EXPECT_EQ(second->radius, -1.0f);
  EXPECT_EQ(second->fireTimer, 0.0f);
  EXPECT_EQ(second->hull, 100.0f);
  EXPECT_EQ(second->speed, 0.0f);
  EXPECT_EQ(second->aiControlled, 0);
  EXPECT_EQ(second->target, nullptr);
  // This one is an ASSERT because the lines after it read through the brain pointer.
  ASSERT_NE(second->brain, nullptr);
  EXPECT_NE(second->brain, first->brain);
  EXPECT_EQ(second->brain->mode, Inactive);
  EXPECT_EQ(second->brain->target, nullptr);
  EXPECT_EQ(World.ShipList.head, first);
  EXPECT_EQ(World.ShipList.tail, second);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(second->prev, first);
  EXPECT_EQ(first->prev, nullptr);
  EXPECT_EQ(second->next, nullptr);
}

TEST_F(WorldTest, IdsRunFromOneToShipCountPlusOneInListOrder) {
  // MakeShips(n) makes the player and n more ships, so 0 leaves the player alone with id 1. The
  // seven fleet ships then take 2 to 8, and the counter ends at 9, which is kFleet + 2.
  MakeShips(0);
  constexpr int32_t kFleet = 7;
  SeedRand(5);
  EXPECT_EQ(SpawnFleet(kFleet, nullptr), kFleet);
  int32_t expected = 1;
  for (const Ship* s : ListForward()) EXPECT_EQ(s->id, expected++);
  EXPECT_EQ(expected, kFleet + 2);
  EXPECT_EQ(ListForward(), ListBackward());
  EXPECT_EQ(World.ShipList.head, World.PlayerShip);
}

struct DestroyCase {
  const char* name;
  // Counts the player too, which is why MakeShips is asked for one ship less.
  int listSize;
  int destroyed;  // index in the list
};

class DestroyShipLinks : public WorldTest, public testing::WithParamInterface<DestroyCase> {};

TEST_P(DestroyShipLinks, KeepsTheRestLinkedInOrderBothWays) {
  const DestroyCase& c = GetParam();
  std::vector<Ship*> ships = MakeShips(c.listSize - 1);
  DestroyShip(ships[c.destroyed]);
  // The expected order is the old list without that index: for Middle, ships 0, 1, 3 and 4 remain.
  ships.erase(ships.begin() + c.destroyed);
  const std::vector<const Ship*> expected(ships.begin(), ships.end());
  EXPECT_EQ(ListForward(), expected);
  EXPECT_EQ(ListBackward(), expected);
  // With OnlyShip nothing is left, and both ends of the list must go back to null instead of
  // naming the destroyed ship.
  EXPECT_EQ(World.ShipList.head, ships.empty() ? nullptr : ships.front());
  EXPECT_EQ(World.ShipList.tail, ships.empty() ? nullptr : ships.back());
  if (!ships.empty()) {
    EXPECT_EQ(World.ShipList.head->prev, nullptr);
    EXPECT_EQ(World.ShipList.tail->next, nullptr);
  }
  if (c.destroyed == 0) World.PlayerShip = nullptr;  // DestroyShip leaves that to its callers
}

INSTANTIATE_TEST_SUITE_P(World, DestroyShipLinks,
                         testing::Values(DestroyCase{"Head", 5, 0}, DestroyCase{"Tail", 5, 4},
                                         DestroyCase{"Middle", 5, 2}, DestroyCase{"OnlyShip", 1, 0}),
                         [](const testing::TestParamInfo<DestroyCase>& info) { return info.param.name; });

TEST_F(WorldTest, DestroyShipClearsEveryTargetThatNamedItAndNoOther) {
  std::vector<Ship*> ships = MakeShips(4);  // 0 is the player
  Ship* doomed = ships[2];
  ships[0]->target = doomed;  // the player's target key leaves the brain alone
  ships[1]->target = doomed;
  ships[1]->brain->target = doomed;
  ships[3]->target = ships[4];
  ships[3]->brain->target = ships[4];
  ships[4]->target = doomed;
  ships[4]->brain->target = doomed;
  // The doomed ship aims at a survivor that also aims at it, so the links between the two have to
  // come apart in both directions.
  doomed->target = ships[1];

  DestroyShip(doomed);

  // Ship 0 had no brain target to begin with; ships 1 and 4 named the doomed ship in both places.
  for (int i : {0, 1, 4}) {
    EXPECT_EQ(ships[i]->target, nullptr) << i;
    EXPECT_EQ(ships[i]->brain->target, nullptr) << i;
  }
  EXPECT_EQ(ships[3]->target, ships[4]);
  EXPECT_EQ(ships[3]->brain->target, ships[4]);
}

// The target key moves only the player's own target; its brain may still name
// another ship, and must not be left pointing at it once that ship is gone.
TEST_F(WorldTest, DestroyShipClearsABrainTargetThatTheShipTargetNoLongerNames) {
  std::vector<Ship*> ships = MakeShips(3);
  // The two targets of ship 0 differ: its brain names ship 2, which is destroyed, and the ship
  // itself names ship 3, which stays.
  ships[0]->brain->target = ships[2];
  ships[0]->target = ships[3];

  DestroyShip(ships[2]);

  EXPECT_EQ(ships[0]->brain->target, nullptr);
  EXPECT_EQ(ships[0]->target, ships[3]);
}

// Each ship keeps the targets naming it: a target moved elsewhere, or already cleared,
// must leave that record, and a ship naming itself must not be left naming freed memory.
TEST_F(WorldTest, DestroyShipClearsOnlyTheTargetsThatStillNameIt) {
  std::vector<Ship*> ships = MakeShips(5);
  for (int i : {1, 2, 3}) ships[i]->target = ships[i]->brain->target = ships[5];
  ships[2]->target = ships[4];  // moved on, its brain still on 5
  ships[3]->target = ships[3]->brain->target = nullptr;
  // Ship 3 named ship 5, let go of it and now names it again with the ship target alone, so a
  // target that comes back must be cleared as well.
  ships[3]->target = ships[5];
  // A ship that names itself has its own targets cleared while it is being destroyed.
  ships[5]->target = ships[5]->brain->target = ships[5];
  ships[4]->brain->target = ships[4];

  DestroyShip(ships[5]);

  EXPECT_EQ(ships[1]->target, nullptr);
  EXPECT_EQ(ships[1]->brain->target, nullptr);
  EXPECT_EQ(ships[2]->target, ships[4]);
  EXPECT_EQ(ships[2]->brain->target, nullptr);
  EXPECT_EQ(ships[3]->target, nullptr);

  // Ship 4 survived the first destruction with ship 2 still aiming at it. Destroying it now leaves
  // ships 0 to 3, none of which may hold a target.
  DestroyShip(ships[4]);  // names itself, and is named by 2
  EXPECT_EQ(ships[2]->target, nullptr);
  for (const Ship* s : ListForward()) {
    EXPECT_EQ(s->target, nullptr);
    EXPECT_EQ(s->brain->target, nullptr);
  }
}

TEST_F(WorldTest, DestroyAllShipsEmptiesTheListWhateverTheTargets) {
  std::vector<Ship*> ships = MakeShips(6);
  for (size_t i = 0; i < ships.size(); ++i) {
    // Seven ships in a ring: ship i names i + 1, and its brain i + 3, both modulo 7. Each ship is
    // therefore named by two others, so in whatever order they go, the first one destroyed is
    // still a target.
    ships[i]->target = ships[(i + 1) % ships.size()];
    ships[i]->brain->target = ships[(i + 3) % ships.size()];
  }
  DestroyAllShips();
  World.PlayerShip = nullptr;
  EXPECT_EQ(World.ShipList.head, nullptr);
  EXPECT_EQ(World.ShipList.tail, nullptr);
}

TEST_F(WorldTest, DestroyShipLeavesTheBorrowedModelAlone) {
  SceneObject model;
  model.radius = 12.0f;
  // The material lives on the stack and the ships hold a bare pointer to it, so a ship that freed
  // its materials would free memory it does not own.
  D3DMATERIAL8 material{};
  model.materials = &material;
  model.materialCount = 1;
  MakeShips(0);
  SpawnFleet(2, &model);
  // The list is the player and two fleet ships. Once the last is gone, the tail is the other fleet
  // ship, which still uses the same material.
  DestroyShip(World.ShipList.tail);
  EXPECT_EQ(World.ShipList.tail->materials, &material);  // still there for the other ship
  EXPECT_EQ(model.materials, &material);
}

struct AdvanceCase {
  const char* name;
  float speed;
  float dt;
  // In radians; 1.5707963 is a quarter turn.
  float turn;  // about the up axis first
  Vec3 expected;
};

class AdvanceShipCase : public WorldTest, public testing::WithParamInterface<AdvanceCase> {};

TEST_P(AdvanceShipCase, MovesSpeedTimesDtAlongForward) {
  const AdvanceCase& c = GetParam();
  Ship* ship = CreateShip();
  ship->position = Vec3(10.0f, 20.0f, 30.0f);
  RotateAboutAxis(ship, c.turn, 1);
  ship->speed = c.speed;
  // From (10, 20, 30), 4000 * 0.01 = 40 units along the starting direction +z gives z = 70. After
  // the quarter turn the same 40 units go along +x and give x = 50.
  AdvanceShip(ship, c.dt);
  EXPECT_NEAR(ship->position.x, c.expected.x, 1e-3f);
  EXPECT_NEAR(ship->position.y, c.expected.y, 1e-3f);
  EXPECT_NEAR(ship->position.z, c.expected.z, 1e-3f);
  // Row 3 of the world matrix is the translation. The test wrote the position field directly, so
  // the two agree only if the matrix is brought up to date, even for a ship that does not move.
  EXPECT_EQ(ship->world.Row(3), ship->position);
}

INSTANTIATE_TEST_SUITE_P(World, AdvanceShipCase,
                         testing::Values(AdvanceCase{"FullSpeed", 4000.0f, 0.01f, 0.0f, {10, 20, 70}},
                                         AdvanceCase{"Stopped", 0.0f, 0.01f, 0.0f, {10, 20, 30}},
                                         AdvanceCase{"NoTime", 4000.0f, 0.0f, 0.0f, {10, 20, 30}},
                                         AdvanceCase{"TurnedToTheRight", 4000.0f, 0.01f, 1.5707963f, {50, 20, 30}}),
                         [](const testing::TestParamInfo<AdvanceCase>& info) { return info.param.name; });

TEST_F(WorldTest, SpawnFleetPlacesShipsFromThreeDrawsInOrder) {
  SceneObject model;
  model.radius = 321.0f;
  D3DMATERIAL8 materials[2] = {};
  IDirect3DTexture8* textures[2] = {};
  model.materials = materials;
  model.textures = textures;
  model.materialCount = 2;
  MakeShips(0);
  constexpr int32_t kFleet = 20;

  SeedRand(12345);
  std::vector<Vec3> expected;
  for (int i = 0; i < kFleet; ++i) {
    // Separate declarators run from left to right, so a, b and c are the first, second and third
    // draw. As arguments of one constructor call their order would be unspecified.
    const int a = Rand() % 30000, b = Rand() % 30000, c = Rand() % 30000;
    expected.push_back(
        Vec3(static_cast<float>(a - 15000), static_cast<float>(b - 15000), static_cast<float>(c - 15000)));
  }

  // Starts the same sequence again, so SpawnFleet draws the numbers just recorded.
  SeedRand(12345);
  SpawnFleet(kFleet, &model);
  const std::vector<const Ship*> ships = ListForward();
  ASSERT_EQ(ships.size(), 21u);
  for (int i = 0; i < kFleet; ++i) {
    const Ship* s = ships[i + 1];
    // Exact comparison works because whole numbers of this size have an exact float. Index i + 1
    // steps over the player at the head.
    EXPECT_EQ(s->position, expected[i]) << i;
    EXPECT_EQ(s->world.Row(3), s->position);
    EXPECT_EQ(s->world.Row(2), Vec3(0, 0, 1));  // every fleet ship starts facing +z
    EXPECT_GE(s->position.x, -kSpawnSpan / 2);
    EXPECT_LT(s->position.x, kSpawnSpan / 2);
    EXPECT_EQ(s->hull, 100.0f);
    EXPECT_EQ(s->speed, 4000.0f);
    EXPECT_EQ(s->aiControlled, 1);
    EXPECT_EQ(s->brain->mode, Attack);
    EXPECT_EQ(s->materials, materials);
    EXPECT_EQ(s->textures, textures);
    EXPECT_EQ(s->materialCount, 2u);
    EXPECT_EQ(s->radius, 321.0f);
    EXPECT_EQ(s->target, nullptr);
  }
  // The first draw of this generator from seed 1 is 41, and so on; a fixed seed fixes the fleet.
  SeedRand(1);
  EXPECT_EQ(Rand(), 41);
}

TEST_F(WorldTest, AssignTargetsWalksKStepsFromTheHeadForEveryShip) {
  MakeShips(0);
  constexpr int32_t kFleet = 10;
  SeedRand(99);
  SpawnFleet(kFleet, nullptr);
  const std::vector<const Ship*> ships = ListForward();

  const uint32_t seed = 4242;
  SeedRand(seed);
  std::vector<int> picks;
  // One draw for each ship in the list, the player included: 11 draws, each giving an index from 0
  // to 9.
  for (size_t i = 0; i < ships.size(); ++i) picks.push_back(Rand() % kFleet);
  SeedRand(seed);
  AssignTargets(kFleet);
  for (size_t i = 0; i < ships.size(); ++i) {
    EXPECT_EQ(ships[i]->target, ships[picks[i]]) << i;
    EXPECT_EQ(ships[i]->brain->target, ships[i]->target) << i;
    // The tail has index 10, one more than the largest pick. A ship may well pick itself, which
    // the test allows.
    EXPECT_NE(ships[i]->target, World.ShipList.tail);  // only the first count ships can be chosen
  }
}

// Picks run up to count - 1 whatever the list holds; one past its end is no target.
TEST_F(WorldTest, APickPastTheEndOfTheListIsNoTarget) {
  const std::vector<Ship*> ships = MakeShips(2);
  constexpr int32_t kCount = 30000;
  const uint32_t seed = 17;
  SeedRand(seed);
  std::vector<int> picks;
  // Three ships against picks of up to 29999, so a pick usually lies beyond the list.
  for (size_t i = 0; i < ships.size(); ++i) picks.push_back(Rand() % kCount);
  SeedRand(seed);
  AssignTargets(kCount);
  for (size_t i = 0; i < ships.size(); ++i) {
    const auto k = static_cast<size_t>(picks[i]);
    EXPECT_EQ(ships[i]->target, k < ships.size() ? ships[k] : nullptr) << i;
    EXPECT_EQ(ships[i]->brain->target, ships[i]->target) << i;
  }
}

TEST_F(WorldTest, WithShipCountOneBothShipsTargetThePlayer) {
  MakeShips(0);
  SeedRand(7);
  // Rand() % 1 is 0 for any draw, so each ship gets the head of the list, and the player ends up
  // targeting itself.
  AssignTargets(SpawnFleet(1, nullptr));
  ASSERT_EQ(ListForward().size(), 2u);
  for (const Ship* s : ListForward()) {
    EXPECT_EQ(s->target, World.PlayerShip);
    EXPECT_EQ(s->brain->target, World.PlayerShip);
  }
}

TEST_F(WorldTest, ShipCountBelowOneMakesNoFleetAndNoTargets) {
  MakeShips(0);
  EXPECT_EQ(SpawnFleet(0, nullptr), 0);
  // A remainder by zero is undefined, so a count of 0 must not reach the draw.
  AssignTargets(0);
  EXPECT_EQ(ListForward().size(), 1u);
  EXPECT_EQ(World.PlayerShip->target, nullptr);
}

TEST_F(WorldTest, ResetWorldEmptiesTheListsAndRestartsTheIds) {
  MakeShips(3);
  ResetWorld();
  EXPECT_EQ(World.ShipList.head, nullptr);
  EXPECT_EQ(World.ShipList.tail, nullptr);
  EXPECT_EQ(World.PlayerShip, nullptr);
  EXPECT_EQ(World.NextShipId, 1);
  // Shows that the restarted counter is the one CreateShip takes its ids from.
  EXPECT_EQ(CreateShip()->id, 1);
}

// The battle and the benchmarks empty the world between runs and keep the rest.
TEST_F(WorldTest, ResetWorldStartsTheFrameAgainAndKeepsSettingsInputAndObjects) {
  SceneObject model;
  MakeShips(1);
  Settings.ShipCount = 3;
  Objects.FleetModel = &model;
  Input.KeyState[DIK_T] = 0x80;
  Frame.AiEnabled = 0;
  Frame.TargetKeyLatch = 1;
  Frame.FrameStats.LineSphereTests = 4;

  ResetWorld();

  EXPECT_EQ(Frame.AiEnabled, 1);
  EXPECT_EQ(Frame.TargetKeyLatch, 0);
  EXPECT_EQ(Frame.FrameStats.LineSphereTests, 0);
  EXPECT_EQ(Settings.ShipCount, 3);
  EXPECT_EQ(Objects.FleetModel, &model);
  EXPECT_EQ(Input.KeyState[DIK_T], 0x80);
}

// Every variable of the game and render state away from its start-up value, then the
// two resets that every test starts from.
TEST_F(WorldTest, ResetGameAndRenderStatePutEveryVariableBackToItsStartUpValue) {
  SceneObject object;
  FrameTimer timer;
  MakeShips(2);
  // The pointer is not kept here; the checks below look for the bolt through World.BoltList, which
  // must be empty after the reset.
  new Bolt(World.PlayerShip, Vec3(0, 0, 0));
  Settings.FullScreen = 1;
  Settings.ShipCount = 3;
  std::strcpy(Settings.ModelName, "other.x");
  Settings.BehaviorFlags = 64;
  Objects.Camera = Objects.TargetIndicator = Objects.FleetModel = &object;
  SeedRand(77);
  Objects.Timer = &timer;
  Frame.FrameStats.LineObjectHits = 5;
  Frame.AiEnabled = 0;
  Frame.TurnRate = 2.0f;
  Frame.TargetKeyLatch = 1;
  GatherShipSpheres(&Objects.BoltPassSpheres);
  Input.KeyState[DIK_A] = 0x80;
  // These pointers are the address of a local object under another type. They only have to be
  // non-null: the resets must set them to null without calling through them.
  Input.DirectInputObject = reinterpret_cast<IDirectInput8A*>(&object);
  Input.KeyboardDevice = reinterpret_cast<IDirectInputDevice8A*>(&object);
  Input.KeyboardHolder = reinterpret_cast<KeyboardHolderType*>(&object);
  Render.Direct3DObject = reinterpret_cast<IDirect3D8*>(&object);
  Render.Device = reinterpret_cast<IDirect3DDevice8*>(&object);
  Render.HudGdiFont = reinterpret_cast<HFONT>(&object);
  Render.HudFont = reinterpret_cast<ID3DXFont*>(&object);
  Render.BoltModel.materialCount = 2;
  Render.ViewMatrix = IdentityMatrix();
  std::strcpy(Render.TargetIdText, "Target ID: 2");
  std::strcpy(Render.DistanceText, "Distance: 1.0");
  std::strcpy(Render.HullText, "Hull: 100");
  Render.HudRate.frameCounter = 4.0f;
  Render.HudRate.fps = Render.HudRate.polysPerSec = 1.0f;
  Render.HudRate.polygons = 9;
  std::strcpy(Render.HudRate.fpsText, "fps: 1.0");
  std::strcpy(Render.HudRate.polysPerSecText, "polys per sec: 9.0");
  PostQuitMessage(3);

  ResetGameState();
  ResetRenderState();

  EXPECT_EQ(Settings.FullScreen, 0);
  EXPECT_EQ(Settings.ShipCount, 200);
  EXPECT_STREQ(Settings.ModelName, "falc.x");
  EXPECT_EQ(Settings.BehaviorFlags, 32u);
  EXPECT_EQ(World.ShipList.head, nullptr);
  EXPECT_EQ(World.ShipList.tail, nullptr);
  EXPECT_EQ(World.PlayerShip, nullptr);
  EXPECT_EQ(World.NextShipId, 1);
  EXPECT_EQ(World.BoltList.head, nullptr);
  EXPECT_EQ(World.BoltList.tail, nullptr);
  EXPECT_EQ(Objects.Camera, nullptr);
  EXPECT_EQ(Objects.TargetIndicator, nullptr);
  EXPECT_EQ(Objects.FleetModel, nullptr);
  // This draw also moves the generator on, so it can be checked only once after the reset.
  EXPECT_EQ(Rand(), 41) << "the generator starts from seed 1 again";
  EXPECT_EQ(Objects.Timer, nullptr);
  EXPECT_EQ(Frame.FrameStats.LineObjectHits, 0);
  EXPECT_EQ(Frame.AiEnabled, 1);
  EXPECT_EQ(Frame.TurnRate, 1.0f);
  EXPECT_EQ(Frame.TargetKeyLatch, 0);
  EXPECT_EQ(Objects.BoltPassSpheres.count, 0u);
  // Capacity 0, and not just a count of 0, shows that the vector gave its memory back.
  EXPECT_EQ(Objects.BoltPassSpheres.ships.capacity(), 0u);
  for (BYTE key : Input.KeyState) EXPECT_EQ(key, 0);
  EXPECT_EQ(Input.DirectInputObject, nullptr);
  EXPECT_EQ(Input.KeyboardDevice, nullptr);
  EXPECT_EQ(Input.KeyboardHolder, nullptr);
  EXPECT_EQ(Render.Direct3DObject, nullptr);
  EXPECT_EQ(Render.Device, nullptr);
  EXPECT_EQ(Render.HudGdiFont, nullptr);
  EXPECT_EQ(Render.HudFont, nullptr);
  EXPECT_EQ(Render.BoltModel.materialCount, 0u);
  // The starting matrix is a default Mat4, so the identity set above counts as a changed value.
  EXPECT_EQ(Render.ViewMatrix, Mat4{});
  EXPECT_STREQ(Render.TargetIdText, "");
  EXPECT_STREQ(Render.DistanceText, "");
  EXPECT_STREQ(Render.HullText, "");
  EXPECT_EQ(Render.HudRate.frameCounter, 0.0f);
  EXPECT_EQ(Render.HudRate.fps, 0.0f);
  EXPECT_EQ(Render.HudRate.polysPerSec, 0.0f);
  EXPECT_EQ(Render.HudRate.polygons, 0);
  EXPECT_STREQ(Render.HudRate.fpsText, "");
  EXPECT_STREQ(Render.HudRate.polysPerSecText, "");
  MSG message{};
  // A quit message left in the queue would reach whatever reads messages next, so the reset has to
  // remove it.
  EXPECT_FALSE(TakeQueuedMessage(&message)) << "the quit message is gone";
}

TEST_F(WorldTest, ProcessObjectsAreMadeWithThePlayersShipFirst) {
  ConstructProcessObjects();
  ASSERT_NE(Objects.Timer, nullptr);
  EXPECT_GT(Objects.Timer->frequency, 0);  // started
  EXPECT_GT(Objects.Timer->previous, 0);
  EXPECT_NE(Input.KeyboardHolder, nullptr);
  // Camera and indicator start with the same construction values as a new ship has for these
  // fields.
  for (const SceneObject* object : {Objects.Camera, Objects.TargetIndicator}) {
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->world, IdentityMatrix());
    EXPECT_EQ(object->position, Vec3(0, 0, 0));
    EXPECT_EQ(object->mesh, nullptr);
    EXPECT_EQ(object->radius, -1.0f);
    EXPECT_EQ(object->visible, 1);
  }
  EXPECT_NE(Objects.Camera, Objects.TargetIndicator);
  ASSERT_NE(World.PlayerShip, nullptr);
  EXPECT_EQ(World.PlayerShip->id, 1);
  EXPECT_EQ(World.ShipList.head, World.PlayerShip);
  EXPECT_EQ(World.ShipList.tail, World.PlayerShip);
  EXPECT_EQ(World.PlayerShip->aiControlled, 0);

  // The test deletes these four itself. The player's ship is still linked in World.ShipList and is
  // not among them.
  delete Objects.Timer;
  delete Objects.Camera;
  delete Objects.TargetIndicator;
  delete Input.KeyboardHolder;
}
