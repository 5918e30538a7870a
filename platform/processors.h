#pragma once
// How many processors this process may really run on at once: the ones its CPU
// affinity mask allows, further limited by a CPU quota (a container's cgroup limit)
// when one is set. At least 1. linux/processors.cpp and win32/processors.cpp; the web
// build's is always 1 (web/processors.cpp).
#include <cstdint>

uint32_t UsableProcessors();
