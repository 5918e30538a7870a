/*
 * Answers a request for help or the version before the game starts. AnswerCommandLine goes through
 * the arguments from left to right, and the first one it knows decides: "--version --help" gives
 * the version alone. Answer writes the text to standard output and passes it to ShowPlayerNotice.
 */
#include "entry/command_line.h"

#include <cstdio>
#include <cstring>

#include "platform/player_notice.h"

#ifndef DROVIK_VERSION
#error "DROVIK_VERSION is set by the build"
#endif

namespace {

constexpr const char* kUsage =
    "usage: drovik [-h | --help | --version]\n"
    "Real-time 3D space combat seen from a fighter's cockpit. Any other argument is\n"
    "ignored: the game opens its window and plays, with the settings of drovik.cfg and\n"
    "its models ti.x, falc.x and bolt.x, as the manual page drovik(6) and the README say.\n"
    "  -h, --help  print this help and exit\n"
    "  --version   print the version and exit\n"
    "Keys: Tab / Left Shift throttle, W / S nose down / up, A / D roll, T next target,\n"
    "Left Control fire, Up / Down fleet detail, M stop every ship, K pilots on / off,\n"
    "Escape quit.\n";

// Joined by the compiler, so DROVIK_VERSION must be a quoted string.
constexpr const char* kVersion = "drovik " DROVIK_VERSION "\n";

void Answer(const char* text) {
  std::fputs(text, stdout);
  // Flushed so that the text is out before the notice is shown.
  std::fflush(stdout);
  ShowPlayerNotice("drovik", text);
}

}  // namespace

bool AnswerCommandLine(int argc, char** argv) {
  // Starts at 1, past the program's name.
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--") == 0) break;
    if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
      Answer(kUsage);
      return true;
    }
    if (std::strcmp(arg, "--version") == 0) {
      Answer(kVersion);
      return true;
    }
  }
  return false;
}
