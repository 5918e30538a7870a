#include "sim/player_controls.h"

#include <algorithm>

#include "app/frame_timer.h"
#include "app/keyboard.h"
#include "platform/win32.h"
#include "sim/controller_mapping.h"
#include "sim/fleet_detail.h"
#include "world/game_state.h"

namespace {

constexpr float kThrottleStep = 200.0f;  // per frame, not scaled by the frame time
constexpr float kTopSpeed = 4000.0f;

// The ship after the current target, wrapping to the first fleet ship; never the player's own.
void CycleTarget(Ship* player) {
  Ship* next = player->target ? player->target->next : nullptr;
  if (!next) next = World.ShipList.head ? World.ShipList.head->next : nullptr;
  player->target = next;
}

// What the controller adds to the keys' turn (-1, 0 or 1 of the rate), the sum held
// to the keys' rate.
float ControllerShare(float keys, float controller) { return std::clamp(keys + controller, -1.0f, 1.0f) - keys; }

float KeyDirection(BYTE positive, BYTE negative) {
  return (KeyDown(positive) ? 1.0f : 0.0f) - (KeyDown(negative) ? 1.0f : 0.0f);
}

}  // namespace

void HandlePlayerKeys() { HandlePlayerKeys(Objects.Timer ? Objects.Timer->elapsed : 0.0f); }

void HandlePlayerKeys(float dt) {
  if (Input.KeyboardHolder) Input.KeyboardHolder->ReadKeyboard();
  if (Input.ControllerDevices) Input.ControllerDevices->Read(&Input.Controller.state);
  const ControllerCommands controller = MapController(&Input.Controller);

  if (KeyDown(DIK_ESCAPE)) PostQuitMessage(0);
  if (KeyDown(DIK_K)) Frame.AiEnabled = Frame.AiEnabled == 0 ? 1 : 0;
  // A controller has no K to hold: its button toggles once per press.
  if (controller.togglePilots) Frame.AiEnabled = Frame.AiEnabled == 0 ? 1 : 0;
  if (KeyDown(DIK_M))
    for (Ship* ship = World.ShipList.head; ship; ship = ship->next) ship->speed = 0.0f;
  if (controller.detailSteps != 0) ChangeFleetDetail(controller.detailSteps > 0 ? VK_UP : VK_DOWN);

  Ship* player = World.PlayerShip;
  if (!player) return;

  const float speedBefore = player->speed;
  if (KeyDown(DIK_LSHIFT)) {
    player->speed -= kThrottleStep;
    if (player->speed < 0.0f) player->speed = 0.0f;
  }
  if (KeyDown(DIK_TAB)) {
    player->speed += kThrottleStep;
    if (player->speed > kTopSpeed) player->speed = kTopSpeed;
  }
  if (controller.throttle != 0.0f) {
    const float keys = KeyDirection(DIK_TAB, DIK_LSHIFT);
    const float step = std::clamp(keys + controller.throttle, -1.0f, 1.0f) * kThrottleStep;
    player->speed = std::clamp(speedBefore + step, 0.0f, kTopSpeed);
  }
  // A throttle axis wins over the keys while it stays where it was put.
  if (controller.setsSpeed) player->speed = controller.speed * kTopSpeed;

  const float turn = Frame.TurnRate * dt;
  // Rolls go at twice the pitch rate; there is no yaw key.
  if (KeyDown(DIK_A)) RotateAboutAxis(player, 2.0f * turn, 2);
  if (KeyDown(DIK_D)) RotateAboutAxis(player, turn * -2.0f, 2);
  if (controller.roll != 0.0f)
    RotateAboutAxis(player, ControllerShare(KeyDirection(DIK_A, DIK_D), controller.roll) * 2.0f * turn, 2);
  if (KeyDown(DIK_W)) RotateAboutAxis(player, turn, 0);
  if (KeyDown(DIK_S)) RotateAboutAxis(player, -turn, 0);
  if (controller.pitch != 0.0f)
    RotateAboutAxis(player, ControllerShare(KeyDirection(DIK_W, DIK_S), controller.pitch) * turn, 0);

  // One press cycles once, however long the key is held; a controller's press in
  // the same frame does not cycle a second time.
  bool cycled = false;
  if (!KeyDown(DIK_T)) {
    Frame.TargetKeyLatch = 0;
  } else if (!Frame.TargetKeyLatch) {
    CycleTarget(player);
    Frame.TargetKeyLatch = 1;
    cycled = true;
  }
  if (controller.nextTarget && !cycled) CycleTarget(player);

  if (KeyDown(DIK_LCONTROL) || controller.fire) FireVolley(player);
}
