#pragma once
// A word for the player that has already gone to standard output or standard error:
// the models that did not load, the answer to --help. Where those are where a player
// looks (Linux) it shows nothing more; a Windows program started from Explorer has no
// terminal, so there it is a message box. linux/player_notice.cpp and win32/player_notice.cpp.

// Shows `text` under `caption` and returns when the player has read it.
void ShowPlayerNotice(const char* caption, const char* text);
