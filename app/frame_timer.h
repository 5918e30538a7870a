#pragma once
// Real time between frames on the high-resolution counter.
#include <cstdint>

struct FrameTimer {
  int64_t frequency = 0;  // counter ticks per second
  int64_t previous = 0;   // counter at the latest tick, or at the start
  int64_t current = 0;    // counter read by the latest tick
  float elapsed = 0.0f;   // seconds between the latest tick and the one before
};

FrameTimer* StartTimer(FrameTimer* timer);
void TickTimer(FrameTimer* timer);

extern FrameTimer* Timer;  // the one frame timer, made before the entry runs
