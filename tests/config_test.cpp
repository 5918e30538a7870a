#include "app/config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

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

struct Settings {
  int32_t fullScreen;
  int32_t shipCount;
  std::string modelName;
  uint32_t behaviorFlags;
};

struct ConfigCase {
  const char* name;
  std::string file;
  Settings expected;
};

const std::string kLong300(300, 'x');
const std::string kLong255(255, 'y');

const ConfigCase kCases[] = {
    {"TwoLines", "FullScreen 1\nShipCount 50\n", {1, 50, "falc.x", 32}},
    {"AllFour", "FullScreen 0\nShipCount 7\nModelName ship.x\nHardwareTL 1\n", {0, 7, "ship.x", 64}},
    {"MissingFirstKey", "ShipCount 12\nModelName abc.x\nHardwareTL 3", {0, 12, "abc.x", 64}},
    {"KeyWithoutValue", "FullScreen\nShipCount 9\nModelName m.x\nHardwareTL 1\n", {0, 9, "m.x", 64}},
    {"MisspeltKeyStopsTheRest", "FullScreen 1\nShipCont 9\nModelName m.x\nHardwareTL 1\n", {1, 200, "falc.x", 32}},
    {"WrongCaseStopsTheRest", "FullScreen 1\nShipcount 9\nModelName m.x\n", {1, 200, "falc.x", 32}},
    {"LeadingBlankLine", "\nFullScreen 1\nShipCount 9\n", {0, 200, "falc.x", 32}},
    {"LeadingSpace", " FullScreen 1\n", {0, 200, "falc.x", 32}},
    {"Empty", "", {0, 200, "falc.x", 32}},
    {"CrLf", "FullScreen 1\r\nShipCount 5\r\nModelName a.x\r\nHardwareTL 1\r\n", {1, 5, "a.x", 64}},
    {"BlankLinesBetweenKeys", "FullScreen 1\n\n\nShipCount 5\n\n  \nModelName a.x\n\nHardwareTL 2", {1, 5, "a.x", 64}},
    {"HardwareTLZeroKeepsSoftware", "FullScreen 0\nShipCount 5\nModelName a.x\nHardwareTL 0\n", {0, 5, "a.x", 32}},
    {"NegativeFullScreen", "FullScreen -3\n", {-3, 200, "falc.x", 32}},
    {"SevenCharacterName", "FullScreen 0\nShipCount 1\nModelName abcde.x\n", {0, 1, "abcde.x", 32}},
    {"LongNameFits", "FullScreen 0\nShipCount 1\nModelName " + kLong255 + "\nHardwareTL 1", {0, 1, kLong255, 64}},
    // Too long for the field: the default stays, and the word is still consumed whole.
    {"TooLongNameKeepsDefault",
     "FullScreen 0\nShipCount 1\nModelName " + kLong300 + "\nHardwareTL 1",
     {0, 1, "falc.x", 64}},
    {"ZeroShipsKeepsDefault", "FullScreen 0\nShipCount 0\nModelName a.x\n", {0, 200, "a.x", 32}},
    {"NegativeShipsKeepsDefault", "FullScreen 0\nShipCount -5\nModelName a.x\n", {0, 200, "a.x", 32}},
    {"ShipsAtTheMaximum", "FullScreen 0\nShipCount 100000\nModelName a.x\n", {0, 100000, "a.x", 32}},
    {"ShipsJustAboveTheMaximumAreCut", "FullScreen 0\nShipCount 100001\nModelName a.x\n", {0, 100000, "a.x", 32}},
    {"HugeShipCountIsCut", "FullScreen 0\nShipCount 99999999\nModelName a.x\n", {0, 100000, "a.x", 32}},
    {"LargestIntShipCountIsCut", "FullScreen 0\nShipCount 2147483647\nModelName a.x\n", {0, 100000, "a.x", 32}},
    // Past 32 bits a plain int read would wrap, to 1 ship for 4294967297.
    {"ShipCountPast32BitsIsCut", "FullScreen 0\nShipCount 4294967297\nModelName a.x\n", {0, 100000, "a.x", 32}},
    {"ShipCountPast64BitsIsCut",
     "FullScreen 0\nShipCount 99999999999999999999999\nModelName a.x\n",
     {0, 100000, "a.x", 32}},
    {"NegativeShipCountPast32BitsKeepsDefault",
     "FullScreen 0\nShipCount -4294967295\nModelName a.x\n",
     {0, 200, "a.x", 32}},
};

class ConfigFile : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigFile, GivesTheSettings) {
  const ConfigCase& c = GetParam();
  ScratchDir dir(std::string("config-") + c.name);
  dir.Write("drovik.cfg", c.file);
  {
    WorkingDir cwd(dir.path());
    LoadConfig();
  }
  EXPECT_EQ(FullScreen, c.expected.fullScreen);
  EXPECT_EQ(ShipCount, c.expected.shipCount);
  EXPECT_EQ(std::string(ModelName), c.expected.modelName);
  EXPECT_EQ(BehaviorFlags, c.expected.behaviorFlags);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFile, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

TEST(Config, MissingFileKeepsDefaults) {
  ScratchDir dir("config-missing");
  WorkingDir cwd(dir.path());
  LoadConfig();
  EXPECT_EQ(FullScreen, 0);
  EXPECT_EQ(ShipCount, 200);
  EXPECT_STREQ(ModelName, "falc.x");
  EXPECT_EQ(BehaviorFlags, 32u);
}

// A stream that ends inside the name must not leave anything half-written.
TEST(Config, NameAtEndOfFileWithoutNewline) {
  ScratchDir dir("config-eof");
  dir.Write("drovik.cfg", "FullScreen 1\nShipCount 3\nModelName end.x");
  WorkingDir cwd(dir.path());
  LoadConfig();
  EXPECT_STREQ(ModelName, "end.x");
  EXPECT_EQ(BehaviorFlags, 32u);
}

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
  EXPECT_EQ(FullScreen, c.fullScreen);
  EXPECT_EQ(ShipCount, c.shipCount);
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
    EXPECT_EQ(ShipCount, 11) << "XDG_CONFIG_HOME=" << xdg;
  }
}

// A folder from the environment can be of any length: too long to open is just not found.
TEST(Config, OverlongUserFolderIsNotFound) {
  ScratchDir here("config-overlong");
  WorkingDir cwd(here.path());
  LoadConfigSearching("/" + std::string(100000, 'd'));
  EXPECT_EQ(ShipCount, 200);
}

}  // namespace
