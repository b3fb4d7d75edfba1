#!/usr/bin/env bash
# wine-run.sh PROGRAM.exe [ARGS...]: runs a Windows program of the cross
# build under 64-bit Wine, in the private prefix named by WINEPREFIX (made
# on first use; concurrent first uses wait for each other). Exits with the
# program's status.
set -euo pipefail
if [ $# -lt 1 ] || [ -z "${WINEPREFIX:-}" ]; then
  echo "usage: WINEPREFIX=DIR wine-run.sh PROGRAM.exe [ARGS...]" >&2
  exit 2
fi
wine=""
for w in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
  if [ -n "$w" ] && [ -x "$w" ]; then wine=$w; break; fi
done
if [ -z "$wine" ]; then
  echo "wine-run.sh: no wine64 (Debian package wine64)" >&2
  exit 2
fi
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$WINEPREFIX")"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      # Without a display the prefix is made all the same; its set-up
      # windows have nowhere to go.
      DISPLAY= "$wine" wineboot --init >/dev/null 2>&1 || true
      for s in /usr/lib/wine/wineserver "$(command -v wineserver || true)"; do
        if [ -n "$s" ] && [ -x "$s" ]; then "$s" -w || true; break; fi
      done
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec "$wine" "$@"
