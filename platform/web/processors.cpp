// A page's threads need cross-origin isolation headers from its server, which many
// static hosts do not send, so the web build runs on the page's one thread.
#include "platform/processors.h"

uint32_t UsableProcessors() { return 1; }
