#include "world/random.h"

#include "world/game_state.h"

void SeedRand(uint32_t seed) { RandomState = seed; }

// A linear congruential generator; the high bits of the state are the best ones.
int Rand() {
  RandomState = RandomState * 214013u + 2531011u;
  return static_cast<int>((RandomState >> 16) & 0x7FFFu);
}
