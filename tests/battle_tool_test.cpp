// The headless battle program: the same seed and frame time give the same world as the
// battle run in this process, a per-frame CSV that adds up to the totals, and a clear
// failure for a model or CSV file it cannot have.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "render/model.h"
#include "sim/battle.h"
#include "support/test_support.h"
#include "world/game_state.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int exitCode = -1;
  std::string out, err;
};

// A file that cannot be opened gives an empty string, because the iterator of a failed stream
// equals the end iterator. Empty output therefore proves little unless the exit code is checked
// too.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program run in its own empty folder with the given arguments.
ProgramRun RunBattleProgram(const std::string& arguments) {
  ScratchDir work("battle-tool");
  const fs::path program = fs::path(DROVIK_BINARY_DIR) / "drovik-battle";
  // The quotes keep paths with spaces in one piece. The arguments go in unquoted, so callers quote
  // their own paths. The program starts only if the change of folder worked, and a relative path
  // among its arguments is looked up in that folder.
  const std::string command = "cd \"" + work.path().string() + "\" && \"" + program.string() + "\" " + arguments +
                              " >\"" + (work / "stdout").string() + "\" 2>\"" + (work / "stderr").string() + "\"";
  ProgramRun run;
  // std::system returns a wait status, not the exit code, so it has to be unpacked. If the command
  // did not exit normally, exitCode keeps its -1, a value no test accepts.
  const int status = std::system(command.c_str());
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.out = ReadText(work / "stdout");
  run.err = ReadText(work / "stderr");
  return run;
}

// The search needs the newline before the hash, so a hash on the very first line is not found. For
// "a\nhash 0x1\n" the match is at 1 and the next newline at 10, giving 10 - 1 - 1 = 8 characters:
// "hash 0x1". No match gives an empty string.
std::string HashLine(const std::string& out) {
  const size_t at = out.find("\nhash 0x");
  return at == std::string::npos ? "" : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
}

std::string ModelArgument() { return "--model \"" + SourceFile("assets/falc.x").string() + "\""; }

class BattleTool : public testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    // A fatal failure here keeps the test body from running, so a missing program is reported once
    // and plainly.
    ASSERT_TRUE(fs::exists(fs::path(DROVIK_BINARY_DIR) / "drovik-battle")) << "drovik-battle is not built";
  }
  void TearDown() override { ResetGameState(); }
};

TEST_F(BattleTool, TheSameSeedAndDtGiveTheHashOfTheBattleRunHere) {
  const std::string arguments = "--ships 60 --frames 400 --dt 0.02 --seed 9 " + ModelArgument();
  const ProgramRun first = RunBattleProgram(arguments);
  const ProgramRun second = RunBattleProgram(arguments);
  // Only the seed differs, which shows that the hash depends on it and that the equal hashes above
  // are no accident.
  const ProgramRun other = RunBattleProgram("--ships 60 --frames 400 --dt 0.02 --seed 10 " + ModelArgument());
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.err, "");

  SceneObject falc;
  LoadModel(&falc, SourceFile("assets/falc.x").string().c_str());
  ASSERT_NE(falc.mesh, nullptr);
  // The seed, ship count, frame count and frame time must match the command line exactly, since
  // the hash is compared digit by digit.
  const BattleSummary here = RunBattle(60, 9, &falc, 400, 0.02f);
  ReleaseModel(&falc);
  // The text needs 7 characters for "hash 0x", 16 digits and the closing zero, 24 in all.
  char expected[32];
  std::snprintf(expected, sizeof expected, "hash 0x%016llx", static_cast<unsigned long long>(here.hash));

  EXPECT_EQ(HashLine(first.out), expected) << first.out;
  EXPECT_EQ(HashLine(second.out), expected);
  EXPECT_NE(HashLine(other.out), expected);
  // A line per simulated second: 400 frames of 0.02 s are 8 seconds.
  for (const char* second : {"\n      1 ", "\n      8 "})
    EXPECT_NE(first.out.find(second), std::string::npos) << second;
  EXPECT_EQ(first.out.find("\n      9 "), std::string::npos);
  // The expected counts come from the battle run in this process, so the printed totals are
  // checked along with the hash.
  const std::string totals = "frames 400  fleet ships 60 at the start, " + std::to_string(here.fleetShipsLeft) +
                             " left  bolts left " + std::to_string(here.boltsLeft);
  EXPECT_NE(first.out.find(totals), std::string::npos) << first.out;
}

// A fleet large enough for the frame to go to every thread it is given.
TEST_F(BattleTool, TheThreadsGivenChangeNothingButTheTime) {
  const std::string arguments = "--ships 5000 --frames 90 --seed 4 " + ModelArgument();
  const ProgramRun one = RunBattleProgram(arguments + " --threads 1");
  const ProgramRun three = RunBattleProgram(arguments + " --threads 3");
  ASSERT_EQ(one.exitCode, 0) << one.err;
  ASSERT_EQ(three.exitCode, 0) << three.err;
  // The printed thread count shows that the option took effect; otherwise two runs with equal
  // threads would pass for a comparison.
  EXPECT_NE(one.out.find(", 1 thread\n"), std::string::npos) << one.out;
  EXPECT_NE(three.out.find(", 3 threads\n"), std::string::npos) << three.out;
  // Without this, two outputs lacking a hash line would compare as equal empty strings.
  EXPECT_NE(HashLine(one.out), "");
  EXPECT_EQ(HashLine(three.out), HashLine(one.out));
  // Takes the output from the totals on. If they are missing, substr throws and the test fails.
  // The comparison stops before the time line, which may differ from run to run.
  const auto totals = [](const std::string& out) { return out.substr(out.find("\ntotals: ")); };
  EXPECT_EQ(totals(three.out).substr(0, totals(three.out).find("\ntime")),
            totals(one.out).substr(0, totals(one.out).find("\ntime")));
}

TEST_F(BattleTool, TheCsvHasARowPerFrameThatAddsUpToTheTotals) {
  // The CSV goes into a folder this test holds, because the program's own folder object ends
  // inside RunBattleProgram.
  ScratchDir out("battle-tool-csv");
  const fs::path csv = out / "frames.csv";
  const ProgramRun run =
      RunBattleProgram("--ships 30 --frames 240 --seed 3 --csv \"" + csv.string() + "\" " + ModelArgument());
  ASSERT_EQ(run.exitCode, 0) << run.err;

  std::istringstream rows(ReadText(csv));
  std::string row;
  std::getline(rows, row);
  EXPECT_EQ(row,
            "frame,seconds,ships,bolts,visibleObjects,shipsUpdated,boltsUpdated,LineSphereTests,LineObjectTests,"
            "LineObjectHits,ms");
  int frames = 0;
  long long sphereTests = 0, boltsUpdated = 0;
  while (std::getline(rows, row)) {
    std::vector<std::string> cells;
    std::istringstream fields(row);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    // Fatal, because the lines below index the cells without further checks.
    ASSERT_EQ(cells.size(), 11u) << row;
    // Frames are numbered from 1 without gaps, and the count is raised inside the check.
    EXPECT_EQ(std::stoi(cells[0]), ++frames);
    EXPECT_EQ(std::stoi(cells[2]), std::stoi(cells[5])) << "ships alive are the ships the ship pass visited";
    boltsUpdated += std::stoll(cells[6]);
    sphereTests += std::stoll(cells[7]);
  }
  EXPECT_EQ(frames, 240);
  EXPECT_GT(boltsUpdated, 0);
  // The space after the last number matters: without it, a sum of 12 would also match a printed
  // 123.
  EXPECT_NE(run.out.find("boltsUpdated " + std::to_string(boltsUpdated) + "  LineSphereTests " +
                         std::to_string(sphereTests) + " "),
            std::string::npos)
      << run.out;
}

TEST_F(BattleTool, AModelThatDoesNotLoadSaysWhyAndEndsWith1) {
  const ProgramRun run = RunBattleProgram("--model none.x");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("none.x: no such file"), std::string::npos) << run.err;
  // Empty standard output shows that the failure comes before anything is reported.
  EXPECT_EQ(run.out, "");
}

TEST_F(BattleTool, ACsvFileThatCannotBeMadeSaysWhyAndEndsWith1) {
  // The program's folder starts empty, so no/such does not exist and the file cannot be created.
  // The model is a good one, leaving the CSV as the only reason to fail.
  const ProgramRun run = RunBattleProgram("--frames 5 --csv no/such/folder.csv " + ModelArgument());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("no/such/folder.csv: No such file or directory"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
