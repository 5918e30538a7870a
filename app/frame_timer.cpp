#include "app/frame_timer.h"

#include "platform/counter.h"

FrameTimer* StartTimer(FrameTimer* timer) {
  LARGE_INTEGER value;
  QueryPerformanceFrequency(&value);
  timer->frequency = value.QuadPart;
  QueryPerformanceCounter(&value);
  timer->previous = value.QuadPart;
  return timer;
}

void TickTimer(FrameTimer* timer) {
  LARGE_INTEGER value;
  QueryPerformanceCounter(&value);
  timer->current = value.QuadPart;
  const int64_t difference = timer->current - timer->previous;
  // A counter that reports no frequency would divide by zero; such a frame takes no time.
  timer->elapsed = timer->frequency > 0
                       ? static_cast<float>(static_cast<double>(difference) / static_cast<double>(timer->frequency))
                       : 0.0f;
  timer->previous = timer->current;
}
