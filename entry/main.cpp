#include "entry/command_line.h"
#include "entry/process_objects.h"
#include "entry/win_main.h"

namespace {

// The process-wide objects exist before main runs, so the frame timer's first
// tick measures from here.
const bool processObjectsMade = (ConstructProcessObjects(), true);

}  // namespace

int main(int argc, char** argv) {
  if (AnswerCommandLine(argc, argv)) return 0;
  return WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, 0);
}
