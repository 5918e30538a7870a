#pragma once
// The SDL side of a window handle, shared by the SDL and GL backend files.
#include <SDL.h>

#include "platform/win32.h"

struct WindowImpl {
  SDL_Window* sdl = nullptr;  // null for the desktop window and free slots
  WNDPROC procedure = nullptr;
  int classSlot = -1;
  bool inUse = false;
  bool destroyed = false;  // WM_DESTROY has been sent; the SDL window lives on, hidden, until its class goes
};

// The OpenGL 3.3 core context the device draws with, double-buffered: 5-6-5 or 8-bit
// colour channels, a 16-bit depth buffer or none. SDL reads these when a window or a
// context is made.
void SetGlContextAttributes(bool sixteenBitColour, bool depthBuffer);

// The surface a GL device draws on: the window and a context current on it, which
// the surface frees with one hold on the video subsystem when the device goes.
struct GlSurface;
GlSurface* MakeGlSurface(SDL_Window* window, SDL_GLContext context);

// SDL's video subsystem, counted. False when there is no display: SDL's headless
// drivers count as one only when SDL_VIDEODRIVER asks for them by name.
// Says once on stderr why there is no display ("drovik: no display: DISPLAY is not set").
bool AcquireVideo();
void ReleaseVideo();
// False when the environment names no window system to show anything on.
bool WindowSystemNamed();

// The SDL window behind a handle; null for the desktop, a destroyed or an unknown window.
SDL_Window* SdlWindowOf(HWND window);
// True while the window is alive and has the keyboard focus.
bool WindowHasKeyboardFocus(HWND window);
// A key's press or release as the window system reported it for a window (not its
// repeats), for the buffers of the keyboard devices that read it (sdl/dinput.cpp).
void NoteKeyEvent(HWND window, BYTE dik, bool down, Uint32 milliseconds);
