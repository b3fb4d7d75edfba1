#!/usr/bin/env bash
# wine-run.sh PROGRAM.exe [ARGS...]: runs a Windows program of the cross
# build under 64-bit Wine, in the private prefix named by WINEPREFIX (made
# on first use; concurrent first uses wait for each other). Exits with the
# program's status.
# wine-run.sh --init: only makes the prefix.
# wine-run.sh --kill: ends the prefix's Wine server and whatever runs in it.
# wine-run.sh --remove: that, and removes the prefix, and the folder that
# holds it once it is empty.
# Wine is given no D-Bus session bus unless one is running: without one,
# its first use of D-Bus would start dbus-launch and a dbus-daemon that
# outlive every Windows program.
set -euo pipefail
usage() {
  echo "usage: WINEPREFIX=DIR wine-run.sh PROGRAM.exe [ARGS...] | --init | --kill | --remove" >&2
  exit 2
}
if [ $# -lt 1 ] || [ -z "${WINEPREFIX:-}" ]; then usage; fi
case "$1" in
  --init|--kill|--remove) [ $# -eq 1 ] || usage ;;
  -*) usage ;;
esac
wine=""
for w in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
  if [ -n "$w" ] && [ -x "$w" ]; then wine=$w; break; fi
done
if [ -z "$wine" ]; then
  echo "wine-run.sh: no wine64 (Debian package wine64)" >&2
  exit 2
fi
wineserver=""
for s in /usr/lib/wine/wineserver "$(command -v wineserver || true)"; do
  if [ -n "$s" ] && [ -x "$s" ]; then wineserver=$s; break; fi
done
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || export DBUS_SESSION_BUS_ADDRESS=disabled:
if [ "$1" = --kill ] || [ "$1" = --remove ]; then
  if [ -n "$wineserver" ] && [ -d "$WINEPREFIX" ]; then
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
  fi
  if [ "$1" = --remove ]; then
    if [ -d "$WINEPREFIX" ] && [ ! -f "$WINEPREFIX/system.reg" ] &&
       [ -n "$(ls -A "$WINEPREFIX")" ]; then
      echo "wine-run.sh: $WINEPREFIX is not a Wine prefix; not removing it" >&2
      exit 1
    fi
    rm -rf -- "$WINEPREFIX" "$WINEPREFIX.lock"
    rmdir -- "$(dirname "$WINEPREFIX")" 2>/dev/null || true
  fi
  exit 0
fi
mkdir -p "$(dirname "$WINEPREFIX")"
if [ ! -f "$WINEPREFIX/.prefix-ready" ]; then
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.prefix-ready" ]; then
      # Without a display the prefix is made all the same; its set-up
      # windows have nowhere to go.
      DISPLAY= "$wine" wineboot --init >/dev/null 2>&1 || true
      [ -z "$wineserver" ] || "$wineserver" -w || true
      [ -f "$WINEPREFIX/system.reg" ] && touch "$WINEPREFIX/.prefix-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
[ "$1" = --init ] && exit 0
exec "$wine" "$@"
