#include "support/test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <fstream>

#include "render/render_state.h"
#include "world/game_state.h"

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

// Allocations that the system's GL and D-Bus libraries keep until exit are theirs, not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libLLVM\nleak:swrast_dri.so\nleak:libEGL_mesa.so\nleak:libGLX_mesa.so\n";
}

#if defined(__SANITIZE_ADDRESS__)
// SDL and Mesa close the GL driver they loaded before the leak check runs. The
// check then neither scans the driver's globals, so blocks they still point to
// look lost, nor knows the driver's name, so no suppression above can match
// them. In the test programs no library is ever unloaded.
extern "C" int dlclose(void* /*handle*/) { return 0; }
#endif

std::string TestNameFrom(const std::string& text) {
  if (text.empty()) return "Empty";
  std::string name = text;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

namespace {

// Every test starts from the game's start-up state and leaves none of its own behind,
// whatever the fixture; a test sets up only what differs.
class ResetGameStateAroundEachTest : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { ResetAll(); }
  void OnTestEnd(const testing::TestInfo&) override { ResetAll(); }
  static void ResetAll() {
    ResetGameState();
    ResetRenderState();
  }
};

const bool resetRegistered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new ResetGameStateAroundEachTest);
  return true;
}();

}  // namespace
