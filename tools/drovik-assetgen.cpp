// drovik-assetgen [folder]: writes the demo's models and textures ("falc.x",
// "ti.x", "bolt.x" and their PNGs) into folder, "assets" when none is given, and
// prints what each model holds. The same code always writes the same bytes.
#include <cstdio>

#include "tools/assetgen/asset_set.h"
#include "tools/tool_options.h"

namespace {

constexpr const char* kUsage =
    "usage: drovik-assetgen [folder]\n"
    "Writes the demo's models and textures (falc.x, ti.x, bolt.x and their PNGs) into\n"
    "folder, assets when none is given, and prints what each model holds.\n";

}  // namespace

int main(int argc, char** argv) {
  int exitCode = 0;
  const std::vector<const char*> operands =
      tools::ParseToolArguments(argc, argv, "drovik-assetgen", kUsage, 0, 1, &exitCode);
  if (exitCode >= 0) return exitCode;
  return assetgen::WriteAssetSet(operands.empty() ? "assets" : operands[0], stdout) ? 0 : 1;
}
