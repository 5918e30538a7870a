/*
 * Checks against the real clock that a tick measures the time since the previous tick, or since
 * the start, and then becomes the new reference point.
 */
#include "app/frame_timer.h"

#include <gtest/gtest.h>

#include <thread>

TEST(FrameTimer, StartReadsFrequencyAndCounter) {
  FrameTimer timer;
  EXPECT_EQ(StartTimer(&timer), &timer);
  EXPECT_GT(timer.frequency, 0);
  EXPECT_GT(timer.previous, 0);
}

TEST(FrameTimer, BackToBackTicksGiveTinyNonNegativeSteps) {
  FrameTimer timer;
  StartTimer(&timer);
  for (int i = 0; i < 1000; ++i) {
    TickTimer(&timer);
    ASSERT_GE(timer.elapsed, 0.0f);
    ASSERT_LT(timer.elapsed, 0.05f);
    ASSERT_EQ(timer.previous, timer.current);
  }
}

// The step after a stall holds the whole stall, and the next one only what followed it.
TEST(FrameTimer, StallGoesIntoOneStep) {
  FrameTimer timer;
  StartTimer(&timer);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  TickTimer(&timer);
  // One millisecond below the sleep, as slack for the clock.
  EXPECT_GE(timer.elapsed, 0.029f);
  TickTimer(&timer);
  EXPECT_LT(timer.elapsed, 0.029f);
}

TEST(FrameTimer, QuotientIsRoundedToFloat) {
  FrameTimer timer;
  StartTimer(&timer);
  // Saved before the tick, which overwrites previous with current.
  const int64_t start = timer.previous;
  TickTimer(&timer);
  const double exact = static_cast<double>(timer.current - start) / static_cast<double>(timer.frequency);
  // Exact equality holds only if the division is done in double and rounded once.
  EXPECT_EQ(timer.elapsed, static_cast<float>(exact));
}
