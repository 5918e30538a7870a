#pragma once
// Settings read once from "drovik.cfg": the one in the working directory, else
// the one in the user's configuration folder ($XDG_CONFIG_HOME/drovik/).
#include <cstdint>
#include <cstdio>
#include <string>

constexpr int kModelNameSize = 256;  // 255 characters and the terminating NUL
// A larger ShipCount is cut to this: the fleet and its bolts stay well under 2 GB and
// its first picture, which draws every ship, takes seconds rather than minutes.
constexpr int32_t kMaxShipCount = 100000;

extern int32_t FullScreen;              // 0: 640 x 480 window; otherwise 1024 x 768 full screen
extern int32_t ShipCount;               // fleet ships made at start-up: 1 to kMaxShipCount, fewer if memory runs out
extern char ModelName[kModelNameSize];  // the fleet's model file, default "falc.x"
extern uint32_t BehaviorFlags;          // 32 software or 64 hardware vertex processing

// Reads the first "drovik.cfg" that can be opened, the working directory's
// before the user's; every value it cannot read keeps its setting.
void LoadConfig();
// The same with `configFolder` ("" for none) in place of the user's folder.
void LoadConfigSearching(const std::string& configFolder);
// The same rules on any file or open stream (tests, the fuzz target); false
// when the file cannot be opened.
bool LoadConfigFrom(const char* path);
void LoadConfigFromStream(std::FILE* stream);
// Puts every setting back to its default.
void ResetConfig();
