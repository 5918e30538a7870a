#include "world/random.h"

#include "world/game_state.h"

void SeedRand(uint32_t seed) { World.RandomState = seed; }

// A linear congruential generator; the high bits of the state are the best ones.
int Rand() {
  World.RandomState = World.RandomState * 214013u + 2531011u;
  return static_cast<int>((World.RandomState >> 16) & 0x7FFFu);
}
