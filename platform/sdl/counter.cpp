#include "platform/counter.h"

#include <SDL.h>

// SDL's counter needs no SDL_Init; on Linux it is CLOCK_MONOTONIC in nanoseconds.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = static_cast<int64_t>(SDL_GetPerformanceFrequency());
  return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  count->QuadPart = static_cast<int64_t>(SDL_GetPerformanceCounter());
  return TRUE;
}
