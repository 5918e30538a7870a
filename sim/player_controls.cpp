#include "sim/player_controls.h"

#include "app/frame_timer.h"
#include "app/keyboard.h"
#include "platform/win32.h"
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

}  // namespace

void HandlePlayerKeys() { HandlePlayerKeys(Objects.Timer ? Objects.Timer->elapsed : 0.0f); }

void HandlePlayerKeys(float dt) {
  if (Input.KeyboardHolder) Input.KeyboardHolder->ReadKeyboard();

  if (KeyDown(DIK_ESCAPE)) PostQuitMessage(0);
  if (KeyDown(DIK_K)) Frame.AiEnabled = Frame.AiEnabled == 0 ? 1 : 0;
  if (KeyDown(DIK_M))
    for (Ship* ship = World.ShipList.head; ship; ship = ship->next) ship->speed = 0.0f;

  Ship* player = World.PlayerShip;
  if (!player) return;

  if (KeyDown(DIK_LSHIFT)) {
    player->speed -= kThrottleStep;
    if (player->speed < 0.0f) player->speed = 0.0f;
  }
  if (KeyDown(DIK_TAB)) {
    player->speed += kThrottleStep;
    if (player->speed > kTopSpeed) player->speed = kTopSpeed;
  }

  const float turn = Frame.TurnRate * dt;
  // Rolls go at twice the pitch rate; there is no yaw key.
  if (KeyDown(DIK_A)) RotateAboutAxis(player, 2.0f * turn, 2);
  if (KeyDown(DIK_D)) RotateAboutAxis(player, turn * -2.0f, 2);
  if (KeyDown(DIK_W)) RotateAboutAxis(player, turn, 0);
  if (KeyDown(DIK_S)) RotateAboutAxis(player, -turn, 0);

  // One press cycles once, however long the key is held.
  if (!KeyDown(DIK_T)) {
    Frame.TargetKeyLatch = 0;
  } else if (!Frame.TargetKeyLatch) {
    CycleTarget(player);
    Frame.TargetKeyLatch = 1;
  }

  if (KeyDown(DIK_LCONTROL)) FireVolley(player);
}
