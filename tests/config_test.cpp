/*
 * Writes a drovik.cfg into a scratch folder, loads it with that folder as the working directory,
 * and compares the global Settings with what the text should give. Most of the work is one table
 * run through ConfigFile; two plain tests cover a missing file and a file that ends inside its
 * last word. The table treats the file as an ordered list of keys: one left out is passed over,
 * while an unknown word ends the reading and leaves the later settings at their defaults.
 */
#include "app/config.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

// The working directory's file only: what the user's own folder adds is in
// config_search_test.cpp.
struct ExpectedSettings {
  // Kept as the number read, not reduced to 0 or 1: "FullScreen -3" expects -3.
  int32_t fullScreen;
  // 200 stands for no usable count: zero and negative counts leave it, and counts above 100000 are
  // cut to 100000.
  int32_t shipCount;
  std::string modelName;
  // 32 unless HardwareTL is read with a value other than zero; 1, 2 and 3 all give 64.
  uint32_t behaviorFlags;
};

struct ConfigCase {
  // Becomes part of the test's name and of the scratch folder's, so it must be unique and made of
  // letters and digits.
  const char* name;
  std::string file;
  ExpectedSettings expected;
};

// Both strings must stay above kCases: objects at namespace scope are initialized in the order
// they are defined, and the table's rows copy them.
const std::string kLong300(300, 'x');
// The longest name the table expects to be accepted; the 300 characters above leave "falc.x" in
// place.
const std::string kLong255(255, 'y');

// The keys come in the order FullScreen, ShipCount, ModelName, HardwareTL. In
// MisspeltKeyStopsTheRest, FullScreen gives 1, then ShipCont matches no key, so the valid
// ModelName and HardwareTL after it are not applied either.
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
    // The inner block ends the change of directory before the checks, and before dir is destroyed.
    WorkingDir cwd(dir.path());
    LoadConfigSearching("");
  }
  EXPECT_EQ(Settings.FullScreen, c.expected.fullScreen);
  EXPECT_EQ(Settings.ShipCount, c.expected.shipCount);
  // Compared as strings, so the characters count and not the addresses.
  EXPECT_EQ(std::string(Settings.ModelName), c.expected.modelName);
  EXPECT_EQ(Settings.BehaviorFlags, c.expected.behaviorFlags);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFile, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

TEST(Config, MissingFileKeepsDefaults) {
  // Nothing is written into this folder, so the load finds no drovik.cfg in the working directory.
  ScratchDir dir("config-missing");
  WorkingDir cwd(dir.path());
  LoadConfigSearching("");
  EXPECT_EQ(Settings.FullScreen, 0);
  EXPECT_EQ(Settings.ShipCount, 200);
  EXPECT_STREQ(Settings.ModelName, "falc.x");
  EXPECT_EQ(Settings.BehaviorFlags, 32u);
}

// A stream that ends inside the name must not leave anything half-written.
TEST(Config, NameAtEndOfFileWithoutNewline) {
  ScratchDir dir("config-eof");
  // The text stops straight after the name, so reading it runs into the end of the file. No
  // HardwareTL follows, which is why the flags stay 32.
  dir.Write("drovik.cfg", "FullScreen 1\nShipCount 3\nModelName end.x");
  WorkingDir cwd(dir.path());
  LoadConfigSearching("");
  EXPECT_STREQ(Settings.ModelName, "end.x");
  EXPECT_EQ(Settings.BehaviorFlags, 32u);
}

}  // namespace
