/*
 * Sets up a fleet battle in the global World, steps it at a fixed frame time and condenses it into
 * a BattleSummary. The calls go in order: BuildBattle, StartBattleSummary, RunBattleFrames, then
 * FinishBattleSummary while the world still stands; RunBattle chains them and clears up. Since the
 * world, input and frame counters are shared globals, one battle can exist at a time.
 */
#include "sim/battle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "d3dx/slices.h"
#include "sim/list_order.h"
#include "sim/simulation_step.h"
#include "world/fnv1a.h"
#include "world/game_state.h"
#include "world/random.h"

namespace {

constexpr float kPlayerHull = 65000.0f;
constexpr float kPlayerSpeed = 4000.0f;

bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Read in the slices the frame cuts the list into, each on the thread that has just
// moved those items: read here alone, the whole fleet would move into this thread's
// cache, and every thread of the next frame would have to fetch its items back.
template <typename T>
bool AllFinite(const std::vector<T*>& items) {
  const auto n = static_cast<uint32_t>(items.size());
  // Each slice writes only its own entry, so the threads need no lock. A slice stops at its first
  // bad position, and an empty list counts as finite.
  std::array<uint8_t, kMaxSlices> notFinite{};
  InSlices(n, FrameSlices(n), [&](uint32_t begin, uint32_t end, uint32_t slice) {
    for (uint32_t i = begin; i < end; ++i)
      if (!IsFinite(items[i]->position)) {
        notFinite[slice] = 1;
        return;
      }
  });
  return std::find(notFinite.begin(), notFinite.end(), 1) == notFinite.end();
}

bool WorldIsFinite() { return AllFinite(KeepShipOrder()) && AllFinite(KeepBoltOrder()); }

int32_t CountFleetShips() {
  int32_t count = 0;
  for (const Ship* ship = World.ShipList.head; ship; ship = ship->next) count += ship->aiControlled == 1;
  return count;
}

}  // namespace

void BuildBattle(int32_t fleetShips, uint32_t seed, SceneObject* fleetModel) {
  ResetWorld();
  // No key is held: the player's ship flies straight on.
  std::memset(Input.KeyState, 0, sizeof Input.KeyState);

  // The player's ship is made before the fleet because the bolt pass expects it to be the first
  // ship made, with id 1.
  World.PlayerShip = CreateShip();
  if (World.PlayerShip) {
    World.PlayerShip->hull = kPlayerHull;
    World.PlayerShip->speed = kPlayerSpeed;
  }

  // Seeding directly before placement and targeting keeps earlier random draws from shifting
  // either.
  SeedRand(seed);
  AssignTargets(SpawnFleet(fleetShips, fleetModel));
}

// Call it before the first step, or ships already destroyed are missing from the starting count.
BattleSummary StartBattleSummary() {
  BattleSummary summary;
  summary.fleetShipsAtStart = CountFleetShips();
  return summary;
}

void RunBattleFrames(int32_t frames, float dt, BattleSummary* summary) {
  for (int32_t i = 0; i < frames; ++i) {
    StepSimulation(dt);
    CountBattleFrame(summary);
  }
}

// Call it once after each step, while Frame still holds that step's counters. Frames with 3, 7 and
// 5 bolts add 15 to boltsUpdated and leave mostBoltsInFlight at 7 if it was lower.
void CountBattleFrame(BattleSummary* summary) {
  summary->boltsUpdated += Frame.FrameStats.boltsUpdated;
  summary->lineSphereTests += Frame.FrameStats.LineSphereTests;
  summary->lineObjectTests += Frame.FrameStats.LineObjectTests;
  summary->lineObjectHits += Frame.FrameStats.LineObjectHits;
  if (Frame.FrameStats.boltsUpdated > summary->mostBoltsInFlight)
    summary->mostBoltsInFlight = Frame.FrameStats.boltsUpdated;
  // Once false, allFinite stays false and the scan of the world is skipped.
  if (summary->allFinite && !WorldIsFinite()) summary->allFinite = false;
  ++summary->frames;
}

void FinishBattleSummary(BattleSummary* summary) {
  summary->fleetShipsLeft = CountFleetShips();
  summary->boltsLeft = CountBolts();
  summary->hash = HashWorld();
}

// Both lists are hashed in list order, so the same items in another order generally give another
// hash. Fields go in one by one, which keeps pointers and padding out.
uint64_t HashWorld() {
  Fnv1a h;
  for (const Ship* ship = World.ShipList.head; ship; ship = ship->next) {
    h.Value(ship->id);
    h.Value(ship->world);
    h.Value(ship->position);
    h.Value(ship->hull);
    h.Value(ship->speed);
    h.Value(ship->fireTimer);
    h.Value(ship->visible);
    // Every ship in the list needs a brain here, the player's included.
    h.Value(ship->brain->mode);
    // A target enters by its id, as addresses differ between runs; 0 means no target, since ids
    // start at 1.
    h.Value(ship->target ? ship->target->id : 0);
    h.Value(ship->brain->target ? ship->brain->target->id : 0);
  }
  for (const Bolt* bolt = World.BoltList.head; bolt; bolt = bolt->next) {
    h.Value(bolt->world);
    h.Value(bolt->position);
    h.Value(bolt->age);
    h.Value(bolt->visible);
  }
  return h.Get();
}

BattleSummary RunBattle(int32_t fleetShips, uint32_t seed, SceneObject* fleetModel, int32_t frames, float dt) {
  BuildBattle(fleetShips, seed, fleetModel);
  BattleSummary summary = StartBattleSummary();
  RunBattleFrames(frames, dt, &summary);
  // The counts and the hash read the live world, so this must come before ResetWorld.
  FinishBattleSummary(&summary);
  ResetWorld();
  return summary;
}
