#include "world/random.h"

namespace {
uint32_t state = 1;
}

void SeedRand(uint32_t seed) { state = seed; }

// A linear congruential generator; the high bits of the state are the best ones.
int Rand() {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFFu);
}
