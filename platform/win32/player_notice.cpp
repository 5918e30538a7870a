// A box owned by no window, as the device's errors are.
#include "platform/player_notice.h"

#include <windows.h>

void ShowPlayerNotice(const char* caption, const char* text) {
  MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONINFORMATION);
}
