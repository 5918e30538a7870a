#pragma once
// Every mutable process-wide variable of the game, in one list, and the one function
// that puts all of it back to its start-up values. It sits in world/, the lowest layer
// of the game, so that every layer above reads what it needs from here; the code that
// writes a group of it is named beside the group. The platform keeps its own (the
// window message queue); ResetGameState resets that too.
#include <cstdint>
#include <vector>

#include "platform/d3d8.h"
#include "platform/d3dx_font.h"
#include "platform/d3dx_math.h"
#include "platform/d3dx_mesh.h"
#include "platform/dinput.h"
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

extern int32_t FullScreen;              // 0: 640 x 480 window; otherwise 1024 x 768 full screen
extern int32_t ShipCount;               // fleet ships made at start-up: 1 to kMaxShipCount, fewer if memory runs out
extern char ModelName[kModelNameSize];  // the fleet's model file, default "falc.x"
extern uint32_t BehaviorFlags;          // 32 software or 64 hardware vertex processing

// --- The world: ships and bolts owned by their lists (world/ship.cpp, world/bolt.cpp),
// the objects made before the entry runs (app/process_objects.cpp), the random state.
extern ShipListHead ShipList;
extern Ship* PlayerShip;    // the head of ShipList for the whole run; null if it could not be made
extern int32_t NextShipId;  // 1 when the program starts
extern BoltListHead BoltList;
extern SceneObject* Camera;           // the eye; only world and position are used
extern SceneObject* TargetIndicator;  // "ti.x", drawn in front of the eye
extern SceneObject* FleetModel;       // the model every fleet ship borrows; never drawn
extern uint32_t RandomState;          // the generator of world/random.h

// --- The frame: its time (app/frame_timer.cpp), its counters and the toggles of the
// player's keys (sim/), and the bolt pass's working arrays.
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
  // and each bucket lists its spheres' indices in increasing order. Spheres too large
  // for a few cells are kept apart and searched for every point.
  bool gridded = false;
  float originX = 0, originY = 0, originZ = 0;
  float inverseCellSize = 0;
  uint32_t bucketBits = 0;
  std::vector<uint32_t> bucketStart;  // bucket b is [bucketStart[b], bucketStart[b + 1]) of cellIndices
  std::vector<uint32_t> cellIndices;
  std::vector<uint32_t> large;          // indices, increasing
  std::vector<uint32_t> removedBefore;  // a Fenwick tree over the removed indices

  // Working memory of the gathering, kept for its capacity.
  std::vector<float> reach;             // per sphere: the half side of its box, or a sentinel
  std::vector<float> sortedReach;       // for the median, which sets the cell size
  std::vector<uint32_t> pendingBucket;  // one per (sphere, bucket) pair, in index order
  std::vector<uint32_t> pendingIndex;
};

extern FrameTimer* Timer;  // the one frame timer, made before the entry runs
extern FrameStatsCounters FrameStats;
extern int32_t AiEnabled;       // the pilots run while non-zero; initially 1
extern float TurnRate;          // radians per second; fixed at 1.0
extern int32_t TargetKeyLatch;  // set once T has cycled the target, cleared while T is up
extern ShipSpheres BoltPassSpheres;

// --- The keyboard (app/keyboard.cpp): the snapshot, a key is down when bit 7 is set.
extern BYTE KeyState[256];
extern IDirectInput8A* DirectInputObject;     // null when absent
extern IDirectInputDevice8A* KeyboardDevice;  // null when absent
extern KeyboardHolderType* KeyboardHolder;

// --- Drawing: the device and font (render/graphics.cpp), the bolts' model
// (render/model.cpp), the view and the HUD (render/cockpit_view.cpp, render/scene_render.cpp).
struct BoltModelData {
  ID3DXMesh* mesh = nullptr;
  D3DMATERIAL8* materials = nullptr;
  IDirect3DTexture8** textures = nullptr;
  DWORD materialCount = 0;
};

constexpr int kHudTextSize = 64;

// The HUD's frame-rate lines, refreshed on every 11th frame and shown unchanged between.
struct HudFrameRate {
  float frameCounter = 0.0f;  // frames since the last refresh
  float fps = 0.0f;
  float polysPerSec = 0.0f;
  int32_t polygons = 0;  // faces drawn for the visible ships in the latest frame
  char fpsText[kHudTextSize] = {};
  char polysPerSecText[kHudTextSize] = {};
};

extern IDirect3D8* Direct3DObject;
extern IDirect3DDevice8* Device;
extern HFONT HudGdiFont;
extern ID3DXFont* HudFont;  // null when no font could be made: the HUD is then not drawn
extern BoltModelData BoltModel;
extern Mat4 ViewMatrix;  // the view of the latest frame: the inverse of the camera's world
// HUD lines 2 to 4, written by the cockpit view; empty until first written.
extern char TargetIdText[kHudTextSize];
extern char DistanceText[kHudTextSize];
extern char HullText[kHudTextSize];
extern HudFrameRate HudRate;

// Every variable above back to its value before the process-wide objects are made:
// the ships and bolts are destroyed (their lists own them); every other pointer becomes
// null without freeing what it pointed to (the program, a tool or a test owns that);
// the settings, counters, toggles, texts, key snapshot, random state and the window
// message queue start again. Tests start from it.
void ResetGameState();
// Only the world and the frame's toggles: destroys every ship and bolt and puts
// NextShipId, PlayerShip, FrameStats, AiEnabled and TargetKeyLatch back. Settings,
// Camera, TargetIndicator, FleetModel, the models and the device are left alone (the
// headless battle and the benchmarks empty the world this way between runs).
void ResetWorld();
// The four settings back to their defaults.
void ResetSettings();
