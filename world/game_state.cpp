#include "world/game_state.h"

#include "platform/win32.h"

// The records hold standard containers. Where the standard library's containers
// cannot be made at compile time (libc++ before version 15, the web build's), the
// records are made at start-up like any other static object, in an order across files
// that nothing fixes: they are made first, before the process objects that
// entry/main.cpp puts in them then.
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
#define DROVIK_MADE_FIRST __attribute__((init_priority(101)))
#else
#define DROVIK_MADE_FIRST
#endif

GameSettings Settings DROVIK_MADE_FIRST;
WorldState World DROVIK_MADE_FIRST;
FrameState Frame DROVIK_MADE_FIRST;
InputState Input DROVIK_MADE_FIRST;
ProcessObjects Objects DROVIK_MADE_FIRST;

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
