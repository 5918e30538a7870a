/*
 * Keeps posted window messages in a fixed ring, first in first out, and a quit request in a
 * separate flag, so a full ring can't refuse the quit and it is handed out only once the ring is
 * empty.
 */
#include <array>

#include "platform/win32.h"

namespace {

constexpr int kQueueSize = 256;

struct MessageQueue {
  std::array<MSG, kQueueSize> ring{};
  int first = 0;
  int count = 0;
  bool quitPosted = false;
  int quitCode = 0;
};

MessageQueue queue;

}  // namespace

void PostQuitMessage(int exitCode) {
  queue.quitPosted = true;
  queue.quitCode = exitCode;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_QUIT) {
    PostQuitMessage(static_cast<int>(wParam));
    return TRUE;
  }
  if (queue.count == kQueueSize) return FALSE;
  // The slot past the newest entry, wrapped: with first 250 and count 10 it is 260 % 256 = 4.
  MSG& slot = queue.ring[(queue.first + queue.count) % kQueueSize];
  slot = MSG{window, message, wParam, lParam, 0, {0, 0}};
  ++queue.count;
  return TRUE;
}

bool TakeQueuedMessage(MSG* out) {
  if (queue.count > 0) {
    *out = queue.ring[queue.first];
    queue.first = (queue.first + 1) % kQueueSize;
    --queue.count;
    return true;
  }
  if (queue.quitPosted) {
    queue.quitPosted = false;
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, 0, {0, 0}};
    return true;
  }
  return false;
}

void ResetMessageQueue() { queue = MessageQueue{}; }
