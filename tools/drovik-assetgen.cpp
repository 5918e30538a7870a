// drovik-assetgen [folder]: writes the demo's models and textures ("falc.x",
// "ti.x", "bolt.x" and their PNGs) into folder, "assets" when none is given, and
// prints what each model holds. The same code always writes the same bytes.
#include <cstdio>

#include "tools/assetgen/asset_set.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: drovik-assetgen [folder]\n");
    return 2;
  }
  return assetgen::WriteAssetSet(argc == 2 ? argv[1] : "assets", stdout) ? 0 : 1;
}
