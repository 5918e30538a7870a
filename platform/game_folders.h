#pragma once
// Where the game finds the files it reads besides its working directory: the
// models and textures installed with it, and the user's configuration folder.
// Nothing here creates or writes anything.
#include <string>

// The installed models and textures: share/games/drovik beside the folder of
// the program itself (PREFIX/games/drovik reads PREFIX/share/games/drovik), so
// any install prefix, or a package unpacked anywhere, finds its own. Absolute;
// empty when that folder does not exist, as in the build tree.
const std::string& InstalledDataFolder();

// The user's configuration folder for drovik: $XDG_CONFIG_HOME/drovik, or
// $HOME/.config/drovik when XDG_CONFIG_HOME is unset, empty or relative; empty
// when neither gives an absolute folder.
std::string UserConfigFolder();

// The file called `name` (a Windows-style name: either slash, any letter case)
// inside `folder`, "" being the working directory: the path to open, or empty
// when it is not there.
std::string FindFileIn(const std::string& folder, const char* name);
