// The thread's message queue as the system keeps it. A posted quit is a message
// like the others to PeekMessageA, so taking every message forgets it too.
// WM_PAINT comes last and stays until the window is painted: emptying stops there.
#include "platform/win32.h"

bool TakeQueuedMessage(MSG* out) { return PeekMessageA(out, nullptr, 0, 0, PM_REMOVE) != FALSE; }

void ResetMessageQueue() {
  MSG message;
  while (TakeQueuedMessage(&message) && message.message != WM_PAINT) {
  }
}
