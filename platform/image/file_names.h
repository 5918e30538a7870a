#pragma once
// File names as Windows programs write them, found on a case-sensitive file
// system: backslashes or slashes between folders, "." folders dropped, and each
// part matched regardless of case when no exact match exists. A Windows
// absolute name ("C:\art\x.tga", "\art\x.tga") is looked for by its base name
// in the working directory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The path to open, relative to the working directory (or absolute for a name
// that starts with '/'); empty when the name is null, empty or names nothing.
std::string ResolveFileName(const char* name);

// The whole file; false when it cannot be read or is larger than `maxBytes`.
bool ReadWholeFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>* bytes);
