#include "app/config.h"

#include <cstring>

#include "platform/game_folders.h"

namespace {

constexpr const char* kConfigFile = "drovik.cfg";
constexpr uint32_t kHardwareVertexProcessing = 64;

// A word one longer than the field can hold tells "too long" apart from "fits".
constexpr int kWordBufferSize = kModelNameSize + 1;
static_assert(kModelNameSize == 256, "the scanf width below is kModelNameSize");

// Reads the model name as one word. A word too long for the field is consumed
// whole, as an unbounded read would, but keeps the default name.
void ReadModelName(std::FILE* in) {
  char word[kWordBufferSize];
  if (std::fscanf(in, "ModelName %256s", word) != 1) return;
  if (std::strlen(word) < kModelNameSize) {
    std::memcpy(Settings.ModelName, word, std::strlen(word) + 1);
  } else {
    std::fscanf(in, "%*[^ \t\n\v\f\r]");
  }
  std::fscanf(in, " ");
}

}  // namespace

// Each format resumes exactly where the previous one stopped, matched or not;
// keys start with different letters, so a missing key consumes nothing.
void LoadConfigFromStream(std::FILE* in) {
  int32_t value = 0;
  if (std::fscanf(in, "FullScreen %d\n", &value) == 1) Settings.FullScreen = value;

  // Read wider than the setting, so that a number past 32 bits is cut to the maximum
  // rather than wrapped. Fewer than one fleet ship leaves nothing to target: keep the default.
  long long ships = 0;
  if (std::fscanf(in, "ShipCount %lld\n", &ships) == 1 && ships >= 1)
    Settings.ShipCount = static_cast<int32_t>(ships < kMaxShipCount ? ships : kMaxShipCount);

  ReadModelName(in);

  if (std::fscanf(in, "HardwareTL %d", &value) == 1 && value != 0) Settings.BehaviorFlags = kHardwareVertexProcessing;
}

bool LoadConfigFrom(const char* path) {
  std::FILE* in = std::fopen(path, "r");
  if (!in) return false;
  LoadConfigFromStream(in);
  std::fclose(in);
  return true;
}

// Only one file is read: the working directory's stands for all four keys.
void LoadConfigSearching(const std::string& configFolder) {
  if (LoadConfigFrom(kConfigFile) || configFolder.empty()) return;
  LoadConfigFrom((configFolder + "/" + kConfigFile).c_str());
}

void LoadConfig() { LoadConfigSearching(UserConfigFolder()); }
