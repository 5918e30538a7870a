#pragma once
// Real time between frames on the high-resolution counter.
// The FrameTimer record and the one Timer are in world/game_state.h.
#include "world/game_state.h"

FrameTimer* StartTimer(FrameTimer* timer);
void TickTimer(FrameTimer* timer);
