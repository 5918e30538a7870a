#include "platform/counter.h"

#include <emscripten.h>

// The page's clock in milliseconds with a fraction, counted here in microseconds.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = 1000000;
  return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  count->QuadPart = static_cast<int64_t>(emscripten_get_now() * 1000.0);
  return TRUE;
}
