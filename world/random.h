#pragma once
// The project's own pseudo-random generator with the range 0 to 32767 that the
// fleet set-up relies on (glibc's rand has a larger range). Its state is RandomState
// in world/game_state.h.
#include <cstdint>

constexpr int kRandMax = 32767;

void SeedRand(uint32_t seed);
int Rand();  // 0 to kRandMax
