// The game's folders on Linux: the program's own location from /proc/self/exe,
// the configuration folder from the XDG base directory rules.
#include "platform/linux/game_folders.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/game_folders.h"

#ifndef DROVIK_DATA_FROM_PROGRAM
#define DROVIK_DATA_FROM_PROGRAM "../share/games/drovik"
#endif

namespace {

// Longer than any path the kernel hands out; a longer link is not followed.
constexpr size_t kLongestProgramPath = size_t{1} << 20;

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// The folder with its trailing slashes dropped ("/" stays "/"), then `child`.
std::string JoinFolder(std::string folder, const char* child) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.back() != '/') folder += '/';
  return folder + child;
}

}  // namespace

std::string ProgramFile() {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    // A link that fills the buffer may have been cut: read it again into a larger one.
    if (static_cast<size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<size_t>(length));
      return buffer;
    }
    if (buffer.size() >= kLongestProgramPath) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string DataFolderBeside(const std::string& program, const std::string& fromProgram) {
  if (!IsAbsolute(program.c_str())) return {};
  std::filesystem::path folder = (std::filesystem::path(program).parent_path() / fromProgram).lexically_normal();
  std::string text = folder.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string ConfigFolderFor(const char* xdgConfigHome, const char* home) {
  // The base directory rules: a relative XDG_CONFIG_HOME is invalid and ignored.
  if (IsAbsolute(xdgConfigHome)) return JoinFolder(xdgConfigHome, "drovik");
  if (IsAbsolute(home)) return JoinFolder(home, ".config/drovik");
  return {};
}

const std::string& InstalledDataFolder() {
  static const std::string folder = [] {
    const std::string beside = DataFolderBeside(ProgramFile(), DROVIK_DATA_FROM_PROGRAM);
    std::error_code error;
    return !beside.empty() && std::filesystem::is_directory(beside, error) ? beside : std::string();
  }();
  return folder;
}

std::string UserConfigFolder() { return ConfigFolderFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")); }
