// The processors a Windows process may use: those of its affinity mask. A job
// object's CPU rate limit is left out; it is rare on players' machines.
#include "platform/processors.h"

#include <windows.h>

#include <bit>

uint32_t UsableProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  return static_cast<uint32_t>(std::popcount(static_cast<unsigned long long>(process)));
}
