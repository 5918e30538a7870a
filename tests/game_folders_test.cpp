// Where the game looks besides its working directory: the data folder beside
// the program, the user's configuration folder, and files found in a folder.
#include "platform/game_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/linux/game_folders.h"
#include "support/test_support.h"

namespace {

// Checks the folder lookups with plain values in place of the real program path and environment,
// so most results depend on the arguments alone. Two tables drive the path rules: each row becomes
// a named test, and an empty expected string means that no folder can be worked out. The other
// tests cover a very long home path, the real path of the running program, and a file search in
// scratch folders that ignores letter case.
struct BesideCase {
  const char* name;
  const char* program;
  const char* fromProgram;
  const char* expected;
};

// The program's file name is dropped, the relative path is joined and its dots are resolved:
// /usr/games/drovik gives /usr/games, then /usr/games/../share/games/drovik, then
// /usr/share/games/drovik. At the root, .. stays at the root. A relative or empty program path
// gives an empty result.
const BesideCase kBesideCases[] = {
    {"UsrGames", "/usr/games/drovik", "../share/games/drovik", "/usr/share/games/drovik"},
    {"AnyPrefix", "/opt/x y/games/drovik", "../share/games/drovik", "/opt/x y/share/games/drovik"},
    {"ToolsInBin", "/usr/local/bin/drovik-battle", "../share/games/drovik", "/usr/local/share/games/drovik"},
    {"ProgramAtTheRoot", "/drovik", "../share/games/drovik", "/share/games/drovik"},
    {"TrailingSlashDropped", "/usr/games/drovik", "../share/games/drovik/", "/usr/share/games/drovik"},
    {"RelativeProgramIsUnknown", "games/drovik", "../share/games/drovik", ""},
    {"NoProgram", "", "../share/games/drovik", ""},
};

class DataFolderBesideTest : public testing::TestWithParam<BesideCase> {};

TEST_P(DataFolderBesideTest, JoinsThePathToTheProgramsFolder) {
  const BesideCase& c = GetParam();
  EXPECT_EQ(DataFolderBeside(c.program, c.fromProgram), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DataFolderBesideTest, testing::ValuesIn(kBesideCases),
                         [](const testing::TestParamInfo<BesideCase>& info) { return std::string(info.param.name); });

struct ConfigCase {
  const char* name;
  const char* xdgConfigHome;  // null: unset
  const char* home;
  const char* expected;
};

// An absolute xdgConfigHome wins and gets /drovik; otherwise an absolute home gets
// /.config/drovik. Slashes at the end are dropped first, so "/" gives /drovik and not //drovik.
const ConfigCase kConfigCases[] = {
    {"XdgConfigHome", "/home/ann/cfg", "/home/ann", "/home/ann/cfg/drovik"},
    {"XdgTrailingSlashes", "/home/ann/cfg//", "/home/ann", "/home/ann/cfg/drovik"},
    {"XdgIsTheRoot", "/", "/home/ann", "/drovik"},
    {"UnsetXdgUsesHome", nullptr, "/home/ann", "/home/ann/.config/drovik"},
    {"EmptyXdgUsesHome", "", "/home/ann/", "/home/ann/.config/drovik"},
    {"RelativeXdgIsIgnored", "cfg", "/home/ann", "/home/ann/.config/drovik"},
    {"NoHome", nullptr, nullptr, ""},
    {"EmptyHome", "", "", ""},
    {"RelativeHome", nullptr, "ann", ""},
};

class ConfigFolderTest : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigFolderTest, FollowsTheBaseDirectoryRules) {
  const ConfigCase& c = GetParam();
  EXPECT_EQ(ConfigFolderFor(c.xdgConfigHome, c.home), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFolderTest, testing::ValuesIn(kConfigCases),
                         [](const testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

TEST(GameFolders, OverlongEnvironmentValueIsKeptWhole) {
  // Long enough that a path buffer of fixed size, such as one of PATH_MAX bytes, would cut it.
  const std::string home = "/" + std::string(70000, 'h');
  EXPECT_EQ(ConfigFolderFor(nullptr, home.c_str()), home + "/.config/drovik");
}

TEST(GameFolders, ProgramFileIsThisTestProgram) {
  const std::string program = ProgramFile();
  ASSERT_FALSE(program.empty());
  // Tied to the name of the built test program, so renaming that target means changing this
  // string.
  EXPECT_EQ(std::filesystem::path(program).filename(), "test_game_folders");
  EXPECT_TRUE(std::filesystem::is_regular_file(program));
}

TEST(GameFolders, FindFileInLooksInTheGivenFolder) {
  ScratchDir data("game-folders-data");
  // The working directory is a second, empty folder, so a hit cannot come from there.
  ScratchDir here("game-folders-here");
  std::filesystem::create_directories(data / "Art");
  data.Write("Art/Skin.png", "x");
  WorkingDir cwd(here.path());
  const std::string expected = (data / "Art" / "Skin.png").string();
  EXPECT_EQ(FindFileIn(data.path().string(), "art\\SKIN.png"), expected);
  EXPECT_EQ(FindFileIn(data.path().string(), "C:\\elsewhere\\skin.png"), "")
      << "a drive name is looked for by its base name";
  EXPECT_EQ(FindFileIn(data.path().string(), "C:\\elsewhere\\art"), "") << "a folder is not a file";
  EXPECT_EQ(FindFileIn("", "art\\skin.png"), "") << "not in the working directory";
  EXPECT_EQ(FindFileIn(data.path().string(), nullptr), "");
  EXPECT_EQ(FindFileIn(data.path().string(), ""), "");
}

}  // namespace
