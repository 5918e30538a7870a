// Feeds arbitrary bytes to the configuration reader; the settings must stay sane.
#include <cstdio>
#include <cstring>

#include "app/config.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  ResetSettings();
  if (size == 0) return 0;
  std::FILE* in = fmemopen(const_cast<unsigned char*>(data), size, "r");
  if (!in) return 0;
  LoadConfigFromStream(in);
  std::fclose(in);
  if (std::memchr(Settings.ModelName, '\0', kModelNameSize) == nullptr) __builtin_trap();
  if (Settings.ShipCount < 1) __builtin_trap();
  if (Settings.BehaviorFlags != 32 && Settings.BehaviorFlags != 64) __builtin_trap();
  return 0;
}
