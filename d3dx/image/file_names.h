#pragma once
// File names as Windows programs write them, found on a case-sensitive file
// system: backslashes or slashes between folders, "." folders dropped, and each
// part matched regardless of case when no exact match exists. A Windows
// absolute name ("C:\art\x.tga", "\art\x.tga") is looked for by its base name
// in the folder the name is relative to.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The path to open for `name` taken relative to `folder` ("" is the working
// directory; a name that starts with '/' is absolute); empty when the name is
// null, empty or names nothing.
std::string ResolveFileName(const char* name, const std::string& folder = {});

// The whole file; false when it cannot be read or is larger than `maxBytes`.
bool ReadWholeFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>* bytes);
