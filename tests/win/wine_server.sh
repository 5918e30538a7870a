#!/usr/bin/env bash
# "start": makes the Wine prefix named in WINEPREFIX and starts its server to
# stay until "stop". The unit tests run on that server. A test program that
# started the server itself would hand its output pipe to the server and to
# the programs Wine starts beside it; ctest waits for that pipe to close, which
# is when the last Wine program of the run has ended, or never.
set -euo pipefail
: "${WINEPREFIX:?the Wine prefix is set by ctest}"
case "${1:-}" in
  start)
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1
    log="$WINEPREFIX/wineboot.log"
    if ! env -u DISPLAY wineboot -i </dev/null >"$log" 2>&1; then
      cat "$log" >&2
      exit 1
    fi
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
