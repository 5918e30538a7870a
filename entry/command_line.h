#pragma once
// The game's own options: -h or --help prints its usage, --version its version. Every
// other argument is ignored, as is everything after "--".

// True when the command line asked for help or the version, which has then been given
// (on standard output, and where the player looks): the program ends with exit code 0
// without opening a window. False: the game is to start.
bool AnswerCommandLine(int argc, char** argv);
