// Where LoadConfig looks on Linux: the working directory, then the user's
// configuration folder from the XDG base directory rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/config.h"
#include "support/test_support.h"

namespace {

// Sets an environment variable for the scope (unset when the value is empty) and
// puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name(name) {
    if (const char* old = std::getenv(name)) saved = old;
    if (value.empty()) {
      unsetenv(name);
    } else {
      setenv(name, value.c_str(), 1);
    }
  }
  ~ScopedEnv() {
    if (saved) {
      setenv(name, saved->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name;
  std::optional<std::string> saved;
};

// LoadConfig also reads the user's configuration folder: every test here runs
// with one that holds nothing, unless it makes its own.
class NoUserConfig : public testing::Environment {
 public:
  void SetUp() override {
    const std::string empty = (std::filesystem::path(DROVIK_BINARY_DIR) / "scratch" / "config-no-user-folder").string();
    setenv("XDG_CONFIG_HOME", empty.c_str(), 1);
  }
};
const testing::Environment* const kNoUserConfig = testing::AddGlobalTestEnvironment(new NoUserConfig);

// Where the file is looked for: the working directory's stands whole, the
// user's folder is read only without it.
struct SearchCase {
  const char* name;
  const char* here;    // "drovik.cfg" in the working directory; null: none
  const char* user;    // "drovik.cfg" in the user's folder; null: none
  int32_t fullScreen;  // expected
  int32_t shipCount;
};

const SearchCase kSearchCases[] = {
    {"OnlyTheUsersFile", nullptr, "FullScreen 1\nShipCount 7\n", 1, 7},
    {"WorkingDirectoryWins", "FullScreen 0\nShipCount 3\n", "FullScreen 1\nShipCount 7\n", 0, 3},
    // Not merged: a key the working directory's file leaves out keeps its default.
    {"WorkingDirectoryFileStandsWhole", "FullScreen 1\n", "FullScreen 0\nShipCount 7\n", 1, 200},
    {"EmptyWorkingDirectoryFileStillWins", "", "FullScreen 1\nShipCount 7\n", 0, 200},
    {"Neither", nullptr, nullptr, 0, 200},
};

class ConfigSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(ConfigSearch, ReadsTheFirstFileFound) {
  const SearchCase& c = GetParam();
  ScratchDir here(std::string("config-here-") + c.name);
  ScratchDir home(std::string("config-home-") + c.name);
  if (c.here) here.Write("drovik.cfg", c.here);
  std::filesystem::create_directories(home / "drovik");
  if (c.user) home.Write("drovik/drovik.cfg", c.user);
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", home.path().string());
    WorkingDir cwd(here.path());
    LoadConfig();
  }
  EXPECT_EQ(Settings.FullScreen, c.fullScreen);
  EXPECT_EQ(Settings.ShipCount, c.shipCount);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigSearch, testing::ValuesIn(kSearchCases),
                         [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// Without XDG_CONFIG_HOME, or with a relative one (which the base directory
// rules say to ignore), the file is looked for in ~/.config/drovik/.
TEST(Config, UserFileUnderHomeWhenXdgConfigHomeIsUnsetOrRelative) {
  ScratchDir here("config-home-fallback-here");
  ScratchDir home("config-home-fallback");
  std::filesystem::create_directories(home / ".config" / "drovik");
  home.Write(".config/drovik/drovik.cfg", "FullScreen 0\nShipCount 11\n");
  std::filesystem::create_directories(here / "relative" / "drovik");
  here.Write("relative/drovik/drovik.cfg", "FullScreen 0\nShipCount 99\n");
  ScopedEnv homeVariable("HOME", home.path().string());
  WorkingDir cwd(here.path());
  for (const char* xdg : {"", "relative"}) {
    ScopedEnv xdgVariable("XDG_CONFIG_HOME", xdg);
    ResetSettings();
    LoadConfig();
    EXPECT_EQ(Settings.ShipCount, 11) << "XDG_CONFIG_HOME=" << xdg;
  }
}

// A folder from the environment can be of any length: too long to open is just not found.
TEST(Config, OverlongUserFolderIsNotFound) {
  ScratchDir here("config-overlong");
  WorkingDir cwd(here.path());
  LoadConfigSearching("/" + std::string(100000, 'd'));
  EXPECT_EQ(Settings.ShipCount, 200);
}

}  // namespace
