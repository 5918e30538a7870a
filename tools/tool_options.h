#pragma once
// The command line that every tool shares: -h or --help prints the usage on standard
// output; an unknown option, or too few or too many operands, prints it on standard
// error. "--" ends the options, so a file whose name starts with '-' can still be named.
#include <cstdio>
#include <cstring>
#include <vector>

namespace tools {

constexpr int kUsageError = 2;

// The tool's operands in order; empty with *exitCode set (0 or kUsageError) when the
// tool is to end at once, else *exitCode is -1. `usage` is the whole text, ending in a line end.
inline std::vector<const char*> ParseToolArguments(int argc, char** argv, const char* tool, const char* usage,
                                                   size_t minOperands, size_t maxOperands, int* exitCode) {
  *exitCode = -1;
  std::vector<const char*> operands;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!optionsEnded && arg[0] == '-' && arg[1] != '\0') {
      if (std::strcmp(arg, "--") == 0) {
        optionsEnded = true;
        continue;
      }
      if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
        std::fputs(usage, stdout);
        *exitCode = 0;
        return {};
      }
      std::fprintf(stderr, "%s: unknown option %s\n%s", tool, arg, usage);
      *exitCode = kUsageError;
      return {};
    }
    operands.push_back(arg);
  }
  if (operands.size() < minOperands || operands.size() > maxOperands) {
    std::fputs(usage, stderr);
    *exitCode = kUsageError;
    return {};
  }
  return operands;
}

}  // namespace tools
