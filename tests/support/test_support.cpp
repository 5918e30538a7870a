#include "support/test_support.h"

#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;

ScratchDir::ScratchDir(const std::string& name) {
  dir = fs::path(DROVIK_BINARY_DIR) / "scratch" / (name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

void ScratchDir::Write(const std::string& name, const std::string& contents) const {
  std::ofstream out(dir / name, std::ios::binary);
  out << contents;
}

WorkingDir::WorkingDir(const fs::path& dir) : saved(fs::current_path()) { fs::current_path(dir); }
WorkingDir::~WorkingDir() { fs::current_path(saved); }

fs::path CorpusFile(const std::string& relative) {
  fs::path p = fs::path(DROVIK_XCORPUS_DIR) / "files" / relative;
  return fs::exists(p) ? p : fs::path();
}

fs::path SourceFile(const std::string& relative) { return fs::path(DROVIK_SOURCE_DIR) / relative; }
