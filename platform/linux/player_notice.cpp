// The text is already on standard output or standard error, where a terminal or the
// desktop's log shows it; a box on top of it would hold up every scripted run.
#include "platform/player_notice.h"

void ShowPlayerNotice(const char* /*caption*/, const char* /*text*/) {}
