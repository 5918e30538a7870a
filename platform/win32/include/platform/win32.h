#pragma once
// Windows, messages, message boxes, the cursor and GDI fonts: the system's own, and two
// operations on the thread's message queue that the Linux queue offers too.
#include "platform/d3d_types.h"

// Takes the oldest queued message without dispatching it; the quit message
// comes only once the queue is otherwise empty. False when nothing waits.
bool TakeQueuedMessage(MSG* out);
// Empties the thread's queue and forgets a posted quit (tests start from a clean queue).
void ResetMessageQueue();
