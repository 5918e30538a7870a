#include "entry/process_objects.h"

#include <new>

#include "app/frame_timer.h"
#include "app/keyboard.h"
#include "world/game_state.h"

// One function fixes the order, which separate static initialisers across files would not.
// An object whose memory cannot be had stays null; the program runs on without it.
void ConstructProcessObjects() {
  FrameTimer* timer = new (std::nothrow) FrameTimer;
  Timer = timer ? StartTimer(timer) : nullptr;  // the first tick measures from here
  TargetIndicator = new (std::nothrow) SceneObject;
  KeyboardHolder = new (std::nothrow) KeyboardHolderType;
  Camera = new (std::nothrow) SceneObject;
  PlayerShip = CreateShip();  // the first ship ever made: id 1, head of ShipList
}
