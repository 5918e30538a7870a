// The game's folders on Windows: the zip unpacks the models beside the program,
// so a program started from another working directory still finds them; the
// configuration is read from the working directory only.
#include "platform/game_folders.h"

#include <filesystem>
#include <system_error>

#include "platform/d3d_types.h"

const std::string& InstalledDataFolder() {
  static const std::string folder = [] {
    wchar_t program[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return std::string();  // none, or cut
    std::error_code error;
    const std::filesystem::path beside = std::filesystem::path(program).parent_path();
    return std::filesystem::is_directory(beside, error) ? beside.string() : std::string();
  }();
  return folder;
}

std::string UserConfigFolder() { return {}; }
