#pragma once
// The 640 x 480 window and the graphics device that the frame benchmarks draw on,
// made once per run. Without a display they draw on SDL's offscreen driver.
#include <cstdlib>

#include "platform/win32.h"
#include "render/graphics.h"
#include "tests/support/test_window.h"

// The window, once OpenBenchWindow has made it.
inline HWND& BenchWindow() {
  static HWND window = nullptr;
  return window;
}

// True once the window and the device exist; tried only once.
inline bool OpenBenchWindow() {
  static const bool open = [] {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("SDL_VIDEODRIVER") == nullptr) {
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    // Kept to the end of the run, as the device that draws on its window is.
    const auto* windows = new TestWindowClass("DROVIKBENCH");
    HWND window = windows->Create(WS_OVERLAPPEDWINDOW, 10, 50, 640, 480);
    if (window == nullptr || CreateGraphics(window, 0) != 1) return false;
    ShowWindow(window, SW_SHOWDEFAULT);
    BenchWindow() = window;
    return true;
  }();
  return open;
}

// The window's events are handled between frames, as the program's loop does.
inline void PumpBenchMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}
