// drovik-battle [options]: the fleet fighting with its pilots on, without a window: a
// line per simulated second, the world's hash and totals at the end, and optionally a
// CSV row per frame.
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "d3dx/slices.h"
#include "render/model.h"
#include "sim/battle.h"
#include "sim/simulation_step.h"
#include "world/game_state.h"

namespace {

// Both statuses are spelled out in the last line of kUsage, and main returns them unchanged, so a
// script can tell a mistyped command from a run that failed.
constexpr int kUsageError = 2;
constexpr int kRunError = 1;
constexpr double kSecondSlack = 1e-6;

constexpr const char* kUsage =
    "usage: drovik-battle [--ships N] [--frames F] [--dt SECONDS] [--seed K] [--model FILE] [--csv FILE]\n"
    "                     [--threads T]\n"
    "Runs a battle of N fleet ships (default 200, from 1 to 100000) and the player's ship, pilots on,\n"
    "for F frames (default 3600) of SECONDS each (default 0.0166667, above 0 and at most 1), from\n"
    "random seed K (default 1), with the fleet model FILE (default falc.x, looked for as the game\n"
    "looks for it). Prints a line per simulated second: ships alive, bolts in flight, the counters\n"
    "of that second's last frame and the milliseconds per frame over the second; at the end the\n"
    "world's hash and the totals. --csv writes one row per frame to FILE. The same seed and\n"
    "SECONDS give the same hash on every run, on any number of threads. --threads runs the frame\n"
    "on T threads (1 to 256, the calling one included) instead of DROVIK_THREADS or the processors\n"
    "the process may use.\n"
    "Exit status: 0 done, 1 the model or the CSV file could not be had, 2 a bad argument.\n";

// The initial values are the defaults kUsage quotes by hand, so a change here needs the same
// change in that text.
struct Options {
  int32_t ships = 200;
  int32_t frames = 3600;
  float dt = 1.0f / 60.0f;
  uint32_t seed = 1;
  std::string model = "falc.x";
  std::string csv;       // empty: none
  uint32_t threads = 0;  // 0: the setting
};

bool ParseInteger(const char* text, long long lowest, long long highest, long long* value) {
  // strtoll would skip a leading blank and accept a plus sign, so these are refused first. A minus
  // passes and is left to the range check: "-5" for --ships parses and then fails against the
  // lowest value, 1.
  if (*text == '\0' || std::strchr(" \t\n+", *text)) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  // errno catches numbers too large for long long, which strtoll would otherwise return clamped to
  // its limit. The character at end catches trailing text, as in "12x". The caller's value is
  // written only on success.
  if (errno != 0 || *end != '\0' || v < lowest || v > highest) return false;
  *value = v;
  return true;
}

bool ParseSeconds(const char* text, float* value) {
  if (*text == '\0' || std::strchr(" \t\n+", *text)) return false;
  errno = 0;
  char* end = nullptr;
  const float v = std::strtof(text, &end);
  // The comparisons are negated so that "nan", which strtof accepts, is refused too: a comparison
  // with NaN is false, and its negation true. "inf" fails the upper bound.
  if (errno != 0 || *end != '\0' || !(v > 0.0f) || !(v <= 1.0f)) return false;
  *value = v;
  return true;
}

// Fills options from the command line; returns -1 to run, else the exit status.
int ParseArguments(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Help ends the parsing at once, so arguments after it are not looked at, while a mistake
    // before it has already been reported.
    if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // The name is checked before the value is fetched, so a misspelt last option is called unknown
    // rather than short of a value.
    const bool known = std::strcmp(arg, "--ships") == 0 || std::strcmp(arg, "--frames") == 0 ||
                       std::strcmp(arg, "--dt") == 0 || std::strcmp(arg, "--seed") == 0 ||
                       std::strcmp(arg, "--model") == 0 || std::strcmp(arg, "--csv") == 0 ||
                       std::strcmp(arg, "--threads") == 0;
    if (!known) {
      std::fprintf(stderr, "drovik-battle: unknown argument %s\n%s", arg, kUsage);
      return kUsageError;
    }
    if (i + 1 == argc) {
      std::fprintf(stderr, "drovik-battle: %s needs a value\n%s", arg, kUsage);
      return kUsageError;
    }
    // The next argument is taken as the value whatever it looks like: "--csv --seed" names a file
    // "--seed".
    const char* value = argv[++i];
    // A refused number leaves n at 0, and that 0 is stored in options, but the check after the
    // chain returns before anyone uses it.
    long long n = 0;
    bool good = true;
    if (std::strcmp(arg, "--ships") == 0) {
      good = ParseInteger(value, 1, kMaxShipCount, &n);  // the game reads 0 as its default; here it is refused
      options->ships = static_cast<int32_t>(n);
    } else if (std::strcmp(arg, "--frames") == 0) {
      good = ParseInteger(value, 0, INT32_MAX, &n);
      options->frames = static_cast<int32_t>(n);
    } else if (std::strcmp(arg, "--seed") == 0) {
      // The bounds given to ParseInteger are those of the field's type, so the cast below cannot
      // change the number.
      good = ParseInteger(value, 0, UINT32_MAX, &n);
      options->seed = static_cast<uint32_t>(n);
    } else if (std::strcmp(arg, "--dt") == 0) {
      good = ParseSeconds(value, &options->dt);
    } else if (std::strcmp(arg, "--threads") == 0) {
      options->threads = ParseThreadCount(value);
      // 0 is the refusal mark here, while in Options it means that no count was given. The two
      // cannot be confused, because a refused value ends the program.
      good = options->threads != 0;
    } else if (*value == '\0') {
      // An empty name is refused for both files; for --csv it would otherwise pass for the
      // default, no CSV at all.
      good = false;
    } else if (std::strcmp(arg, "--model") == 0) {
      options->model = value;
    } else {
      options->csv = value;
    }
    if (!good) {
      std::fprintf(stderr, "drovik-battle: bad value for %s: \"%s\"\n%s", arg, value, kUsage);
      return kUsageError;
    }
  }
  // Help returns 0 and errors return 2, so a negative number is free to mean "go on", which main
  // tests for.
  return -1;
}

// The column widths repeat those in PrintSecond and must change together with them.
void PrintSecondHeader() {
  std::printf("%7s %7s %7s %8s %12s %12s %15s %15s %14s %9s\n", "second", "ships", "bolts", "visible", "shipsUpdated",
              "boltsUpdated", "LineSphereTests", "LineObjectTests", "LineObjectHits", "ms/frame");
}

// Reads the counters of the frame just simulated, so it has to be called after StepSimulation and
// before the next step.
void PrintSecond(int64_t second, int32_t bolts, double msPerFrame) {
  const FrameStatsCounters& c = Frame.FrameStats;
  // Every ship alive at the end of a frame is one the ship pass visited.
  std::printf("%7" PRId64 " %7d %7d %8d %12d %12d %15d %15d %14d %9.3f\n", second, c.shipsUpdated, bolts,
              c.visibleObjects, c.shipsUpdated, c.boltsUpdated, c.LineSphereTests, c.LineObjectTests, c.LineObjectHits,
              msPerFrame);
}

// The order of the eleven fields must match the header line Fight writes. The ships and
// shipsUpdated columns hold the same counter.
void WriteCsvRow(std::FILE* csv, int32_t frame, double seconds, int32_t bolts, double ms) {
  const FrameStatsCounters& c = Frame.FrameStats;
  std::fprintf(csv, "%d,%.6f,%d,%d,%d,%d,%d,%d,%d,%d,%.4f\n", frame, seconds, c.shipsUpdated, bolts, c.visibleObjects,
               c.shipsUpdated, c.boltsUpdated, c.LineSphereTests, c.LineObjectTests, c.LineObjectHits, ms);
}

void Fight(const Options& options, SceneObject* model, std::FILE* csv) {
  BuildBattle(options.ships, options.seed, model);
  // Taken after the battle is built and before the first step, since it supplies the number of
  // fleet ships at the start.
  BattleSummary summary = StartBattleSummary();
  const uint32_t threads = SliceThreads();
  std::printf("drovik-battle: %d fleet ships, %d frames of %g s, seed %" PRIu32 ", model %s, %" PRIu32 " thread%s\n",
              summary.fleetShipsAtStart, options.frames, static_cast<double>(options.dt), options.seed,
              options.model.c_str(), threads, threads == 1 ? "" : "s");
  PrintSecondHeader();
  if (csv)
    std::fputs(
        "frame,seconds,ships,bolts,visibleObjects,shipsUpdated,boltsUpdated,LineSphereTests,LineObjectTests,"
        "LineObjectHits,ms\n",
        csv);

  double totalMs = 0.0, secondMs = 0.0;
  int32_t secondFrames = 0;
  int64_t secondsShown = 0;
  for (int32_t frame = 1; frame <= options.frames; ++frame) {
    // Only the step itself is timed; counting, printing and writing the CSV row stay outside the
    // measurement.
    const auto start = std::chrono::steady_clock::now();
    StepSimulation(options.dt);
    const auto end = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(end - start).count();
    CountBattleFrame(&summary);
    totalMs += ms;
    secondMs += ms;
    ++secondFrames;
    // Multiplied out from the frame number rather than summed, so rounding errors do not pile up
    // over a long run.
    const double seconds = static_cast<double>(frame) * static_cast<double>(options.dt);
    const int32_t bolts = CountBolts();
    if (csv) WriteCsvRow(csv, frame, seconds, bolts, ms);
    // A frame time such as 0.02 is a little less in single precision: 400 of them are
    // still the 8th second.
    const auto second = static_cast<int64_t>(std::floor(seconds + kSecondSlack));
    // A frame lasts at most one second, so no second is skipped. Frames after the last whole
    // second get no line: 90 frames at the default length print second 1 at frame 60, and the
    // other 30 show only in the totals.
    if (second > secondsShown) {
      secondsShown = second;
      PrintSecond(secondsShown, bolts, secondMs / secondFrames);
      secondMs = 0.0;
      secondFrames = 0;
    }
  }
  FinishBattleSummary(&summary);

  std::printf("hash 0x%016" PRIx64 "\n", summary.hash);
  std::printf("frames %d  fleet ships %d at the start, %d left  bolts left %d  most bolts in flight %d\n",
              summary.frames, summary.fleetShipsAtStart, summary.fleetShipsLeft, summary.boltsLeft,
              summary.mostBoltsInFlight);
  std::printf("totals: boltsUpdated %" PRId64 "  LineSphereTests %" PRId64 "  LineObjectTests %" PRId64
              "  LineObjectHits %" PRId64 "\n",
              summary.boltsUpdated, summary.lineSphereTests, summary.lineObjectTests, summary.lineObjectHits);
  // --frames 0 is allowed, and the average is then printed as 0 instead of dividing by zero.
  std::printf("time: %.1f ms, %.3f ms per frame%s\n", totalMs, summary.frames > 0 ? totalMs / summary.frames : 0.0,
              summary.allFinite ? "" : "  (a position became infinite or not a number)");
  // The world was built with the model, so it is reset here, before main releases that model.
  ResetWorld();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const int parsed = ParseArguments(argc, argv, &options);
  if (parsed >= 0) return parsed;

  // Set before the model is loaded and the battle starts. Without --threads nothing is set, and
  // the environment or the processors decide.
  if (options.threads != 0) SetSliceThreads(options.threads);
  SceneObject model;
  const std::string failure = LoadModel(&model, options.model.c_str());
  if (!failure.empty() || !model.mesh) {
    std::fprintf(stderr, "drovik-battle: %s: %s\n", options.model.c_str(), failure.c_str());
    return kRunError;
  }
  std::FILE* csv = nullptr;
  if (!options.csv.empty()) {
    // Opening with "w" empties an existing file, so it waits until the model has loaded: a wrong
    // model name leaves an earlier CSV as it was.
    csv = std::fopen(options.csv.c_str(), "w");
    if (!csv) {
      std::fprintf(stderr, "drovik-battle: %s: %s\n", options.csv.c_str(), std::strerror(errno));
      ReleaseModel(&model);
      return kRunError;
    }
  }
  Fight(options, &model, csv);
  ReleaseModel(&model);
  int status = 0;
  // Rows are buffered, so a full disk may show up only when fclose writes out the rest; its result
  // counts as much as the error flag.
  if (csv && (std::ferror(csv) || std::fclose(csv) != 0)) {
    std::fprintf(stderr, "drovik-battle: %s: could not be written\n", options.csv.c_str());
    status = kRunError;
  }
  return status;
}
