#pragma once
// Settings read once from "drovik.cfg": the one in the working directory, else
// the one in the user's configuration folder ($XDG_CONFIG_HOME/drovik/). They go into
// FullScreen, ShipCount, ModelName and BehaviorFlags (world/game_state.h).
#include <cstdio>
#include <string>

#include "world/game_state.h"

// Reads the first "drovik.cfg" that can be opened, the working directory's
// before the user's; every value it cannot read keeps its setting.
void LoadConfig();
// The same with `configFolder` ("" for none) in place of the user's folder.
void LoadConfigSearching(const std::string& configFolder);
// The same rules on any file or open stream (tests, the fuzz target); false
// when the file cannot be opened.
bool LoadConfigFrom(const char* path);
void LoadConfigFromStream(std::FILE* stream);
