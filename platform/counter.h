#pragma once
// The high-resolution counter (sdl/counter.cpp on Linux, web/counter.cpp in the browser).
#include <cstdint>

#include "platform/d3d_types.h"

union LARGE_INTEGER {
  int64_t QuadPart;
};

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
