#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// Unless SDL_VIDEODRIVER names a driver, only the window systems the environment
// names are tried: SDL would probe the others, and a Wayland client without its
// variables complains on stderr. False, with the reason, when none is named.
bool ChooseWindowSystem(std::string* reason, std::string* failure) {
  const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (requested != nullptr && *requested != '\0') return true;
  const char* x11 = Variable("DISPLAY");
  const char* wayland = Variable("WAYLAND_DISPLAY");
  // A relative Wayland socket name is looked for in XDG_RUNTIME_DIR.
  if (wayland != nullptr && wayland[0] != '/' && Variable("XDG_RUNTIME_DIR") == nullptr) {
    if (x11 == nullptr) {
      *reason = "WAYLAND_DISPLAY is set but XDG_RUNTIME_DIR is not";
      return false;
    }
    wayland = nullptr;
  }
  if (x11 == nullptr && wayland == nullptr) {
    *reason = "DISPLAY is not set";
    return false;
  }
  if (wayland == nullptr) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    *failure = std::string("cannot open display ") + x11;
  } else if (x11 == nullptr) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    *failure = std::string("cannot connect to Wayland display ") + wayland;
  }
  return true;
}

// Opens SDL's video on a display, or says why there is none.
bool OpenVideo(std::string* reason) {
  std::string failure;  // what a failed start means, when only one window system is tried
  if (!ChooseWindowSystem(reason, &failure)) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *reason = failure.empty() ? SDL_GetError() : failure;
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || (IsHeadlessDriver(driver) && !DriverRequestedByName(driver))) {
    *reason = std::string("SDL found only its headless video driver ") + (driver != nullptr ? driver : "");
  } else if (SDL_GetNumVideoDisplays() <= 0) {
    *reason = "the window system has no screen";
  } else {
    return true;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return false;
}

}  // namespace

bool AcquireVideo() {
  // Ctrl+C in a terminal must still end the program as it does any other.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::string reason;
  if (OpenVideo(&reason)) return true;
  // Once, however many parts of the program ask: the window, the device, the keyboard.
  static bool told = false;
  if (!told) {
    std::fprintf(stderr, "%s: no display: %s\n", program_invocation_short_name, reason.c_str());
    told = true;
  }
  return false;
}

void ReleaseVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

bool WindowSystemNamed() {
  std::string reason, failure;
  return ChooseWindowSystem(&reason, &failure);
}
