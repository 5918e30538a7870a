// The command line of every tool: help on standard output with exit 0, an unknown
// option or a wrong number of operands refused with the usage on standard error and
// exit 2, and in neither case anything written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/self_copying_mszip.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Where the usage text must appear. OnStdout and OnStderr also demand that the other stream stays
// empty, while None only bars "usage:" from both.
enum class Usage { None, OnStdout, OnStderr };

// The name becomes part of the test's name and of two scratch folder names, so it must be unique
// and made of characters gtest accepts there. The arguments go into the shell command unquoted: "a
// b" arrives as two operands, and --model '' passes an empty value.
struct ToolCase {
  const char* name;
  const char* tool;
  const char* arguments;  // as a shell would split them
  int exitCode;
  Usage usage;
  const char* stdoutHas;  // besides the usage; may be empty
  const char* stderrHas = "";
};

// Exit 0 marks help, 2 a refused command line, and 1 a well-formed one whose file cannot be
// loaded. Some numbers sit one past a limit: 2147483648 is 2^31, one more than a signed 32-bit
// integer holds, and 4294967296 is 2^32, one more than an unsigned one holds.
const ToolCase kCases[] = {
    {"AssetgenHelp", "drovik-assetgen", "--help", 0, Usage::OnStdout, ""},
    {"AssetgenShortHelp", "drovik-assetgen", "-h", 0, Usage::OnStdout, ""},
    {"AssetgenUnknownOption", "drovik-assetgen", "--folder=x", 2, Usage::OnStderr, ""},
    {"AssetgenTwoFolders", "drovik-assetgen", "a b", 2, Usage::OnStderr, ""},
    {"XinfoHelp", "drovik-xinfo", "--help", 0, Usage::OnStdout, ""},
    {"XinfoShortHelpAfterAFile", "drovik-xinfo", "a.x -h", 0, Usage::OnStdout, ""},
    {"XinfoUnknownOption", "drovik-xinfo", "-v a.x", 2, Usage::OnStderr, ""},
    {"XinfoNoFile", "drovik-xinfo", "", 2, Usage::OnStderr, ""},
    // After "--" a name that starts with '-' is a file.
    {"XinfoFileAfterDoubleDash", "drovik-xinfo", "-- --help", 1, Usage::None,
     "--help: does not load: no such file in the working directory"},
    {"ModelshotHelp", "drovik-modelshot", "--help", 0, Usage::OnStdout, ""},
    {"ModelshotShortHelp", "drovik-modelshot", "-h", 0, Usage::OnStdout, ""},
    {"ModelshotUnknownOption", "drovik-modelshot", "--size 3", 2, Usage::OnStderr, ""},
    {"ModelshotFourFolders", "drovik-modelshot", "a b c d", 2, Usage::OnStderr, ""},
    {"BattleHelp", "drovik-battle", "--help", 0, Usage::OnStdout, ""},
    {"BattleShortHelpAfterOptions", "drovik-battle", "--ships 3 -h", 0, Usage::OnStdout, ""},
    {"BattleUnknownOption", "drovik-battle", "--ship 3", 2, Usage::OnStderr, ""},
    {"BattleOperand", "drovik-battle", "falc.x", 2, Usage::OnStderr, ""},
    {"BattleMissingValue", "drovik-battle", "--frames", 2, Usage::OnStderr, ""},
    {"BattleNegativeShips", "drovik-battle", "--ships -1", 2, Usage::OnStderr, ""},
    // The game's ShipCount 0 means its default; a battle asked for by number runs those ships or none.
    {"BattleZeroShips", "drovik-battle", "--ships 0", 2, Usage::OnStderr, "", "bad value for --ships"},
    {"BattleShipsPastTheMaximum", "drovik-battle", "--ships 100001", 2, Usage::OnStderr, ""},
    {"BattleShipsNotANumber", "drovik-battle", "--ships 12x", 2, Usage::OnStderr, ""},
    {"BattleFramesPast32Bits", "drovik-battle", "--frames 2147483648", 2, Usage::OnStderr, ""},
    {"BattleZeroDt", "drovik-battle", "--dt 0", 2, Usage::OnStderr, ""},
    {"BattleDtPastASecond", "drovik-battle", "--dt 1.5", 2, Usage::OnStderr, ""},
    {"BattleDtNotANumber", "drovik-battle", "--dt nan", 2, Usage::OnStderr, ""},
    {"BattleSeedPast32Bits", "drovik-battle", "--seed 4294967296", 2, Usage::OnStderr, ""},
    {"BattleEmptyModel", "drovik-battle", "--model ''", 2, Usage::OnStderr, ""},
    {"BattleZeroThreads", "drovik-battle", "--threads 0", 2, Usage::OnStderr, ""},
    {"BattleThreadsPast256", "drovik-battle", "--threads 257", 2, Usage::OnStderr, ""},
    {"BattleMissingModel", "drovik-battle", "--model none.x --frames 5", 1, Usage::None, "",
     "drovik-battle: none.x: no such file in the working directory"},
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// compare cuts its range to the text's length, so a text shorter than start compares unequal
// instead of throwing.
bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

class ToolCommandLine : public testing::TestWithParam<ToolCase> {};

TEST_P(ToolCommandLine, HelpsRefusesOrRuns) {
  const ToolCase& c = GetParam();
  const fs::path program = fs::path(DROVIK_BINARY_DIR) / c.tool;
  // Without this stop the shell would answer for a missing program with its own exit code, 127,
  // and hide the cause.
  ASSERT_TRUE(fs::exists(program)) << program << " is not built";
  // The captured streams go to a folder of their own, so that work holds nothing but what the tool
  // itself writes and can be checked for emptiness at the end.
  ScratchDir output(std::string("tools-output-") + c.name);
  ScratchDir work(std::string("tools-work-") + c.name);
  // The redirections belong to the command after the &&, so they open after the cd; a relative
  // output path would be looked up inside work.
  const std::string command = "cd \"" + work.path().string() + "\" && \"" + program.string() + "\" " + c.arguments +
                              " >\"" + (output / "stdout").string() + "\" 2>\"" + (output / "stderr").string() + "\"";
  // std::system returns a wait status, not the exit code, so WEXITSTATUS has a meaning only once
  // WIFEXITED holds.
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << command;
  const std::string out = ReadText(output / "stdout");
  const std::string err = ReadText(output / "stderr");
  EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << "stdout: " << out << "\nstderr: " << err;

  const std::string usage = std::string("usage: ") + c.tool + " ";
  switch (c.usage) {
    case Usage::OnStdout:
      EXPECT_TRUE(StartsWith(out, usage)) << out;
      EXPECT_EQ(err, "");
      break;
    case Usage::OnStderr:
      // Searched for anywhere in the text, since the reason for a refusal shares this stream, such
      // as "bad value for --ships" in BattleZeroShips.
      EXPECT_NE(err.find(usage), std::string::npos) << err;
      EXPECT_EQ(out, "");
      break;
    case Usage::None:
      EXPECT_EQ(out.find("usage:"), std::string::npos) << out;
      EXPECT_EQ(err.find("usage:"), std::string::npos) << err;
      break;
  }
  // An empty string is found at position 0 of any text, so a case that expects no message passes
  // these checks.
  EXPECT_NE(out.find(c.stdoutHas), std::string::npos) << out;
  EXPECT_NE(err.find(c.stderrHas), std::string::npos) << err;
  EXPECT_TRUE(fs::is_empty(work.path())) << "the tool wrote into its working directory";
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolCommandLine, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

// A compressed file that would unpack past 256 MiB, 1.8 MB of blocks that copy the block
// before, is refused as it is read.
TEST(XinfoModel, AFileUnpackingPastTheCapDoesNotLoad) {
  const fs::path program = fs::path(DROVIK_BINARY_DIR) / "drovik-xinfo";
  ASSERT_TRUE(fs::exists(program)) << program << " is not built";
  ScratchDir dir("xinfo-past-the-cap");
  // An MSZIP block unpacks to at most 32 KiB, and 8192 * 32 KiB is exactly 256 MiB, so 8193 is the
  // first count that can go past the cap.
  dir.Write("big.x", "xof 0303tzip0032" + SelfCopyingMsZip(8193));
  const std::string command =
      "cd \"" + dir.path().string() + "\" && \"" + program.string() + "\" big.x >stdout 2>stderr";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << command;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string out = ReadText(dir / "stdout");
  // The exit code alone would not do, since a missing file also gives 1; the wording ties the
  // failure to the size cap.
  EXPECT_NE(out.find("big.x: does not load: compressed file states an unpacked size over 256 MiB"), std::string::npos)
      << out;
}

}  // namespace
