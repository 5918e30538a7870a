/*
 * Turns a Windows-style name into a path that exists on disk, and reads whole files under a size
 * cap. ResolveFileName splits the name into parts and has FindEntry look up each one inside the
 * folder found so far, so the spelling on disk replaces the caller's. A miss comes back as an
 * empty string, a failed read as false with no bytes.
 */
#include "d3dx/image/file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "d3dx/ascii.h"
#include "platform/game_folders.h"

namespace {

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Join(const std::string& folder, const std::string& part) {
  // No slash here: "x.tga" in the working directory would otherwise become "/x.tga", in the root.
  if (folder.empty()) return part;
  if (folder.back() == '/') return folder + part;
  return folder + "/" + part;
}

// The entry of `folder` called `part`, exactly or else regardless of case; the
// first in sorted order when several differ only in case.
bool FindEntry(const std::string& folder, const std::string& part, bool wantFolder, std::string* found) {
  const std::string exact = Join(folder, part);
  if (wantFolder ? IsDirectory(exact) : IsRegularFile(exact)) {
    *found = exact;
    return true;
  }
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  std::vector<std::string> matches;
  while (const dirent* entry = readdir(dir)) {
    if (ascii::SameIgnoringCase(entry->d_name, part)) matches.emplace_back(entry->d_name);
  }
  closedir(dir);
  // readdir promises no order, so sorting keeps the choice the same from run to run.
  std::sort(matches.begin(), matches.end());
  for (const std::string& m : matches) {
    const std::string path = Join(folder, m);
    // A match of the wrong kind is passed over, so a folder "X.tga" does not hide a file "x.TGA".
    if (wantFolder ? IsDirectory(path) : IsRegularFile(path)) {
      *found = path;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string ResolveFileName(const char* name, const std::string& base) {
  if (name == nullptr || name[0] == '\0') return {};
  const std::string text(name);
  const bool drive = text.size() >= 2 && ascii::IsLetter(static_cast<uint8_t>(text[0])) && text[1] == ':';
  const bool windowsAbsolute = drive || text[0] == '\\';
  const bool unixAbsolute = text[0] == '/';

  std::vector<std::string> parts;
  std::string part;
  // Runs one step past the last character so that the final part is pushed too.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\\' || text[i] == '/') {
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else {
      part += text[i];
    }
  }
  if (parts.empty()) return {};

  std::string found;
  if (windowsAbsolute) return FindEntry(base, parts.back(), false, &found) ? found : std::string();

  std::string folder = unixAbsolute ? "/" : base;
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (parts[i] == "..") {
      if (last) return {};
      folder = Join(folder, "..");
      continue;
    }
    // With an empty base, "Art\X.TGA" may find folder "art", then file "art/x.tga".
    if (!FindEntry(folder, parts[i], !last, &found)) return {};
    folder = found;
  }
  return folder;
}

std::string FindFileIn(const std::string& folder, const char* name) { return ResolveFileName(name, folder); }

bool ReadWholeFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>* bytes) {
  bytes->clear();
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  struct stat info;
  // Asks the open file, not the path, so the size belongs to what is read below.
  bool ok = fstat(fileno(in), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
            static_cast<uint64_t>(info.st_size) <= maxBytes;
  if (ok) {
    bytes->resize(static_cast<size_t>(info.st_size));
    // An empty file succeeds without a read; a short read fails.
    ok = bytes->empty() || std::fread(bytes->data(), 1, bytes->size(), in) == bytes->size();
  }
  std::fclose(in);
  if (!ok) bytes->clear();
  return ok;
}
