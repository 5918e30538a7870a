// The game's folders on Windows: the zip unpacks the models beside the program
// and Windows starts a program in its own folder, so the working directory is
// the only folder there is; nothing is installed elsewhere.
#include "platform/game_folders.h"

const std::string& InstalledDataFolder() {
  static const std::string none;
  return none;
}

std::string UserConfigFolder() { return {}; }
