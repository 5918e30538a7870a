#include <cstring>

#include "platform/sdl/window_impl.h"

namespace {

// SDL falls back to these when nothing else works; they show nothing to anyone.
bool IsHeadlessDriver(const char* name) {
  return std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0;
}

bool DriverRequestedByName(const char* name) {
  const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return requested != nullptr && std::strstr(requested, name) != nullptr;
}

}  // namespace

bool AcquireVideo() {
  // Ctrl+C in a terminal must still end the program as it does any other.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool usable = driver != nullptr && (!IsHeadlessDriver(driver) || DriverRequestedByName(driver)) &&
                      SDL_GetNumVideoDisplays() > 0;
  if (!usable) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  return true;
}

void ReleaseVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
