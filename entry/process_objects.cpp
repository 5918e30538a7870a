#include "entry/process_objects.h"

#include <new>

#include "app/frame_timer.h"
#include "app/keyboard.h"
#include "world/game_state.h"

// One function fixes the order, which separate static initialisers across files would not.
// An object whose memory cannot be had stays null; the program runs on without it.
void ConstructProcessObjects() {
  FrameTimer* timer = new (std::nothrow) FrameTimer;
  Objects.Timer = timer ? StartTimer(timer) : nullptr;  // the first tick measures from here
  Objects.TargetIndicator = new (std::nothrow) SceneObject;
  Input.KeyboardHolder = new (std::nothrow) KeyboardHolderType;
  Objects.Camera = new (std::nothrow) SceneObject;
  World.PlayerShip = CreateShip();  // the first ship ever made: id 1, head of ShipList
}
