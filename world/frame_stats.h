#pragma once
// The counters of the current frame; zeroed at the start of every frame and shown on the HUD.
#include <cstdint>
#include <limits>

struct FrameStatsCounters {
  int32_t visibleObjects = 0;   // objects found visible
  int32_t shipsUpdated = 0;     // ships the ship pass visited
  int32_t boltsUpdated = 0;     // bolts the bolt pass visited
  int32_t LineSphereTests = 0;  // ship-bolt pairs examined
  int32_t LineObjectTests = 0;  // pairs that passed the sphere pre-test
  int32_t LineObjectHits = 0;   // hits found
};

// The one set, FrameStats, is in world/game_state.h.

// Adds n to a counter; a count beyond the counter's range stays at its largest value
// (tens of thousands of ships make more bolt-ship pairs than 32 bits hold).
inline void AddCount(int32_t* counter, uint64_t n) {
  const uint64_t sum = static_cast<uint64_t>(*counter) + n;
  constexpr uint64_t kMax = std::numeric_limits<int32_t>::max();
  *counter = static_cast<int32_t>(sum < kMax ? sum : kMax);
}
