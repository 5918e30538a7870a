#!/usr/bin/env bash
# Fails when any program given loads a window, GL or font library: the core, the
# model inspector, the headless battle and the simulation benchmarks link without
# the backend.
set -euo pipefail
found=0
for program in "$@"; do
  libraries=$(ldd "$program") || { echo "ldd failed on $program"; exit 1; }
  backend=$(grep -E 'lib(SDL2|GL|GLX|EGL|OpenGL|epoxy|freetype|fontconfig|X11|xcb|wayland)[^ ]*\.so' <<<"$libraries" || true)
  if [ -n "$backend" ]; then
    echo "$program loads the backend's libraries:"
    echo "$backend"
    found=1
  fi
done
[ "$found" = 0 ] && echo "$# programs link without SDL, GL and FreeType"
exit "$found"
