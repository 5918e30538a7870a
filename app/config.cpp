#include "app/config.h"

#include <cstring>
#include <limits>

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

// "ShipCount" and a whole number, read as glibc's scanf reads "%lld": blanks, an
// optional sign, then the digits, a value past the type's range held at its end. Read
// digit by digit, as C libraries differ on that range (musl's wraps around).
bool ReadShipCount(std::FILE* in, long long* ships) {
  int matched = -1;
  std::fscanf(in, "ShipCount %n", &matched);
  if (matched < 0) return false;
  int c = std::fgetc(in);
  const bool negative = c == '-';
  if (c == '-' || c == '+') c = std::fgetc(in);
  if (c < '0' || c > '9') {
    if (c != EOF) std::ungetc(c, in);
    return false;
  }
  constexpr long long kMost = std::numeric_limits<long long>::max();
  long long value = 0;
  for (; c >= '0' && c <= '9'; c = std::fgetc(in)) {
    const int digit = c - '0';
    value = value > (kMost - digit) / 10 ? kMost : value * 10 + digit;
  }
  if (c != EOF) std::ungetc(c, in);
  *ships = negative ? -value : value;
  std::fscanf(in, " ");
  return true;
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
  if (ReadShipCount(in, &ships) && ships >= 1)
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
