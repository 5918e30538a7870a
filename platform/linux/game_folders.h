#pragma once
// The rules behind InstalledDataFolder and UserConfigFolder, on given values
// instead of the running process, so that they can be tested.
#include <string>

// `program`'s folder joined with `fromProgram` (relative) and made lexically
// normal; empty when `program` is not an absolute path.
std::string DataFolderBeside(const std::string& program, const std::string& fromProgram);

// The configuration folder for these values of XDG_CONFIG_HOME and HOME (either
// may be null): only absolute folders count.
std::string ConfigFolderFor(const char* xdgConfigHome, const char* home);

// The program's own file from /proc/self/exe; empty when it cannot be read.
std::string ProgramFile();
