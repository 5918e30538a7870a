#pragma once
// Every mutable process-wide variable of the game, grouped into records by what resets
// them: each record is reset by assigning it {}, so a field added to one is reset with
// it. They sit in world/, the lowest layer of the game, so that every layer above reads
// what it needs from here; the code that writes a record is named beside it. What only
// drawing needs is in render/render_state.h. Left out on purpose, as an operating
// system's state that a real one keeps too: the SDL backend's window table and cursor
// count. The mesh revision counter (d3dx/mesh/revision.h) is never reset, so that a
// revision stays unique for the whole process, nor is the number given to each kept order
// of a list (sim/list_order.cpp), so that no kept order is taken for another list's.
#include <cstdint>
#include <vector>

#include "platform/d3d8.h"
#include "platform/d3dx_math.h"
#include "platform/dinput.h"
#include "platform/game_controller.h"
#include "world/bolt.h"
#include "world/frame_stats.h"
#include "world/scene_object.h"
#include "world/ship.h"

struct KeyboardHolderType;  // app/keyboard.h

// --- Settings, read once from "drovik.cfg" (app/config.cpp).
constexpr int kModelNameSize = 256;  // 255 characters and the terminating NUL
// A larger ShipCount is cut to this: the fleet and its bolts stay well under 2 GB and
// its first picture, which draws every ship, takes seconds rather than minutes.
constexpr int32_t kMaxShipCount = 100000;

struct GameSettings {
  int32_t FullScreen = 0;   // 0: 640 x 480 window; otherwise 1024 x 768 full screen
  int32_t ShipCount = 200;  // fleet ships made at start-up: 1 to kMaxShipCount, fewer if memory runs out
  char ModelName[kModelNameSize] = "falc.x";  // the fleet's model file
  uint32_t BehaviorFlags = 32;                // 32 software or 64 hardware vertex processing
};
extern GameSettings Settings;

// --- The world: ships and bolts owned by their lists (world/ship.cpp, world/bolt.cpp)
// and the random state (world/random.cpp).
struct WorldState {
  ShipListHead ShipList;
  Ship* PlayerShip = nullptr;  // the head of ShipList for the whole run; null if it could not be made
  int32_t NextShipId = 1;
  BoltListHead BoltList;
  uint32_t RandomState = 1;  // the generator of world/random.h
};
extern WorldState World;

// --- The frame: its counters and the toggles of the player's keys (sim/).
struct FrameState {
  FrameStatsCounters FrameStats;
  int32_t AiEnabled = 1;       // the pilots run while non-zero
  float TurnRate = 1.0f;       // radians per second; fixed
  int32_t TargetKeyLatch = 0;  // set once T has cycled the target, cleared while T is up
};
extern FrameState Frame;

// The game controller's snapshot of this frame and what its mapping
// (sim/controller_mapping.cpp) keeps of the frames before.
struct ControllerInput {
  ControllerState state;
  ControllerKind heldKind = ControllerKind::kNone;  // the device of the frame before
  uint32_t heldButtons = 0;                         // its buttons then: a press acts once
  uint8_t heldHat = 0;
  bool throttleKnown = false;  // throttleRest holds where the axis was first seen
  float throttleRest = 0.0f;
  bool throttleEngaged = false;  // it has moved from there: it sets the speed
};

// --- The keyboard (app/keyboard.cpp): the snapshot, a key is down when bit 7 is set;
// the game controllers beside it (entry/win_main.cpp opens them, sim/ reads them).
struct InputState {
  BYTE KeyState[256] = {};
  IDirectInput8A* DirectInputObject = nullptr;     // null when absent
  IDirectInputDevice8A* KeyboardDevice = nullptr;  // null when absent
  KeyboardHolderType* KeyboardHolder = nullptr;
  GameControllers* ControllerDevices = nullptr;  // null when the system offers none
  ControllerInput Controller;
};
extern InputState Input;

// The frame's time (app/frame_timer.cpp).
struct FrameTimer {
  int64_t frequency = 0;  // counter ticks per second
  int64_t previous = 0;   // counter at the latest tick, or at the start
  int64_t current = 0;    // counter read by the latest tick
  float elapsed = 0.0f;   // seconds between the latest tick and the one before
};

// Every ship's bounding sphere in ShipList order, gathered into a grid for the bolt pass
// (sim/ship_spheres.h); refilled at the start of every pass, kept only for its memory.
struct ShipSpheres {
  std::vector<float> x, y, z;
  std::vector<float> radiusSquared;  // radius * radius, as the pre-test compares it; 0 once removed
  std::vector<Ship*> ships;          // null once removed
  size_t count = 0;                  // gathered
  size_t live = 0;                   // gathered and not removed

  // Hashed cells (when gridded): a sphere sits in every cell its bounding box touches,
  // and each bucket lists its spheres in increasing index order, each with a copy of
  // its centre and squared radius, so that a search reads one stretch of memory. A
  // removed sphere keeps its copies: a search that passes one checks radiusSquared.
  // Spheres too large for a few cells are kept apart and searched for every point.
  struct CellEntry {
    float x, y, z, radiusSquared;
    uint32_t index;
  };
  bool gridded = false;
  float originX = 0, originY = 0, originZ = 0;
  float inverseCellSize = 0;
  uint32_t bucketBits = 0;
  std::vector<uint32_t> bucketStart;  // bucket b is [bucketStart[b], bucketStart[b + 1]) of cells
  std::vector<CellEntry> cells;
  std::vector<uint32_t> large;          // indices, increasing
  std::vector<uint32_t> removedBefore;  // a Fenwick tree over the removed indices

  // Working memory of the gathering, kept for its capacity.
  std::vector<float> reach;             // per sphere: the half side of its box, or a sentinel
  std::vector<float> sortedReach;       // for the median, which sets the cell size
  std::vector<uint32_t> pendingBucket;  // one per (sphere, bucket) pair, in index order
  std::vector<uint32_t> pendingIndex;
  std::vector<uint32_t> bucketsOf;   // per sphere, its first buckets (a few), as the counting found them
  std::vector<int8_t> bucketsFound;  // per sphere: how many, or a sentinel (sim/ship_spheres.cpp)
};

// A list's order as an array (sim/list_order.h), kept from frame to frame so that the
// frame's passes can be cut into slices without walking the list. It holds while the
// list's revision is the one noted here.
template <typename T>
struct KeptOrder {
  std::vector<T*> items;  // head first; null where the frame has just freed an element
  std::vector<T*> spare;  // where the order without those is written
  uint64_t revision = 0;  // 0: no order taken
  uint64_t appends = 0;   // the list's appends when the order last matched it
};

// What the bolts' flight, worked out in slices, leaves for the part of the bolt pass
// that goes in list order (sim/bolt_pass.cpp): one for each bolt that expires or whose
// end point lies in a ship's sphere.
enum class BoltFate : uint8_t {
  Expires,
  MeetsShips,  // ship[0..met) are the spheres holding the end point, up to the first hit
  InOrder,     // more spheres than ship[] holds: searched again in list order
};
constexpr int kShipsMetPerBolt = 2;
struct BoltOutcome {
  uint32_t bolt = 0;  // its place in the kept order
  BoltFate fate = BoltFate::Expires;
  uint8_t met = 0;
  bool lastHit = false;  // the mesh of ship[met - 1] is hit
  uint32_t ship[kShipsMetPerBolt] = {};
};

// A pilot that the ordered part of the pilot pass must fly (sim/pilot_ai.cpp): one that
// fires (its volley goes before its turns) or must look for a new target.
struct PilotOutcome {
  uint32_t ship = 0;   // its place in the kept order
  uint32_t turns = 0;  // the decided turns, or kWholePilotStep
};
constexpr uint32_t kWholePilotStep = 0xFFFFFFFFu;

// --- The objects made once for the process (entry/process_objects.cpp, entry/win_main.cpp)
// and the frame's working memory: they outlive ResetWorld.
struct ProcessObjects {
  FrameTimer* Timer = nullptr;             // the one frame timer
  SceneObject* Camera = nullptr;           // the eye; only world and position are used
  SceneObject* TargetIndicator = nullptr;  // "ti.x", drawn in front of the eye
  SceneObject* FleetModel = nullptr;       // the model every fleet ship borrows; never drawn
  ShipSpheres BoltPassSpheres;
  KeptOrder<Ship> ShipOrder;
  KeptOrder<Bolt> BoltOrder;
  std::vector<BoltOutcome> BoltOutcomes;    // room for one per bolt
  std::vector<PilotOutcome> PilotOutcomes;  // room for one per ship
};
extern ProcessObjects Objects;

// Every record above back to its start-up value: the ships and bolts are destroyed
// (their lists own them); every pointer becomes null without freeing what it pointed
// to (the program, a tool or a test owns that); the window message queue starts again.
// Tests start from it and from ResetRenderState (render/render_state.h).
void ResetGameState();
// Only World and Frame: destroys every ship and bolt and starts both again. Settings,
// Input and Objects are left alone (the headless battle and the benchmarks empty the
// world this way between runs).
void ResetWorld();
// Settings back to their defaults.
void ResetSettings();
