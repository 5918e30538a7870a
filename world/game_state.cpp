/*
 * Defines the game's shared variables with their start-up values and the three resets that restore
 * them. ResetGameState runs ResetSettings and ResetWorld, then resets the rest itself. Start-up
 * values stand both in the definitions and in the resets, so a change to one needs the same change
 * in the other.
 */
#include "world/game_state.h"

#include <cstring>

#include "platform/win32.h"

namespace {

constexpr int32_t kDefaultShipCount = 200;
constexpr const char* kDefaultModelName = "falc.x";
constexpr uint32_t kSoftwareVertexProcessing = 32;

}  // namespace

int32_t FullScreen = 0;
int32_t ShipCount = kDefaultShipCount;
// An array cannot be initialised from the kDefaultModelName pointer, so the text is repeated here
// and must match it.
char ModelName[kModelNameSize] = "falc.x";
uint32_t BehaviorFlags = kSoftwareVertexProcessing;

ShipListHead ShipList;
Ship* PlayerShip = nullptr;
int32_t NextShipId = 1;
BoltListHead BoltList;
SceneObject* Camera = nullptr;
SceneObject* TargetIndicator = nullptr;
SceneObject* FleetModel = nullptr;
uint32_t RandomState = 1;

FrameTimer* Timer = nullptr;
FrameStatsCounters FrameStats;
int32_t AiEnabled = 1;
float TurnRate = 1.0f;
int32_t TargetKeyLatch = 0;
ShipSpheres BoltPassSpheres;

BYTE KeyState[256] = {};
IDirectInput8A* DirectInputObject = nullptr;
IDirectInputDevice8A* KeyboardDevice = nullptr;
KeyboardHolderType* KeyboardHolder = nullptr;

IDirect3D8* Direct3DObject = nullptr;
IDirect3DDevice8* Device = nullptr;
HFONT HudGdiFont = nullptr;
ID3DXFont* HudFont = nullptr;
BoltModelData BoltModel;
Mat4 ViewMatrix;
char TargetIdText[kHudTextSize];
char DistanceText[kHudTextSize];
char HullText[kHudTextSize];
HudFrameRate HudRate;

void ResetSettings() {
  FullScreen = 0;
  ShipCount = kDefaultShipCount;
  std::strcpy(ModelName, kDefaultModelName);
  BehaviorFlags = kSoftwareVertexProcessing;
}

// RandomState is not put back here, so a world built next carries on the random sequence unless
// the caller sets it.
void ResetWorld() {
  DestroyAllShips();
  for (Bolt* bolt = BoltList.head; bolt;) {
    // The next pointer is read before the bolt is freed; RemoveBolt only unlinks, so the delete is
    // needed too.
    Bolt* following = bolt->next;
    RemoveBolt(bolt);
    delete bolt;
    bolt = following;
  }
  ShipList = ShipListHead{};
  BoltList = BoltListHead{};
  PlayerShip = nullptr;
  NextShipId = 1;
  FrameStats = FrameStatsCounters{};
  AiEnabled = 1;
  TargetKeyLatch = 0;
}

void ResetGameState() {
  ResetSettings();
  ResetWorld();
  Camera = nullptr;
  TargetIndicator = nullptr;
  FleetModel = nullptr;
  RandomState = 1;

  Timer = nullptr;
  TurnRate = 1.0f;
  // Drops the ship pointers gathered by the last bolt pass, which ResetWorld leaves in place.
  BoltPassSpheres = ShipSpheres{};

  std::memset(KeyState, 0, sizeof KeyState);
  DirectInputObject = nullptr;
  KeyboardDevice = nullptr;
  KeyboardHolder = nullptr;

  Direct3DObject = nullptr;
  Device = nullptr;
  HudGdiFont = nullptr;
  HudFont = nullptr;
  BoltModel = BoltModelData{};
  ViewMatrix = Mat4{};
  std::memset(TargetIdText, 0, sizeof TargetIdText);
  std::memset(DistanceText, 0, sizeof DistanceText);
  std::memset(HullText, 0, sizeof HullText);
  HudRate = HudFrameRate{};

  ResetMessageQueue();
}
