#pragma once
// The counters of the current frame; zeroed at the start of every frame and shown on the HUD.
#include <cstdint>

struct FrameStatsCounters {
  int32_t visibleObjects = 0;   // objects found visible
  int32_t shipsUpdated = 0;     // ships the ship pass visited
  int32_t boltsUpdated = 0;     // bolts the bolt pass visited
  int32_t LineSphereTests = 0;  // ship-bolt pairs examined
  int32_t LineObjectTests = 0;  // pairs that passed the sphere pre-test
  int32_t LineObjectHits = 0;   // hits found
};

extern FrameStatsCounters FrameStats;
