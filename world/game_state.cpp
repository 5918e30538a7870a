#include "world/game_state.h"

#include "platform/win32.h"

GameSettings Settings;
WorldState World;
FrameState Frame;
InputState Input;
ProcessObjects Objects;

void ResetSettings() { Settings = {}; }

void ResetWorld() {
  DestroyAllShips();
  for (Bolt* bolt = World.BoltList.head; bolt;) {
    Bolt* following = bolt->next;
    RemoveBolt(bolt);
    delete bolt;
    bolt = following;
  }
  World = {};
  Frame = {};
}

void ResetGameState() {
  ResetSettings();
  ResetWorld();
  Input = {};
  Objects = {};
  ResetMessageQueue();
}
