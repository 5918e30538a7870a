#include <cstdio>

// The window and the main loop are not built yet.
int main() {
  std::fputs("drovik: the demo is not built yet\n", stderr);
  return 1;
}
