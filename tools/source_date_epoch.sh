#!/usr/bin/env bash
# tools/source_date_epoch.sh: prints the time the packages of these sources
# carry (SOURCE_DATE_EPOCH, seconds since 1970): that of the last commit in
# a git clone, else the modification time of CMakeLists.txt, which `git
# archive` sets to the same commit's time. So two builds of one commit, in
# any folder and at any time, make the same .deb byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1 && t=$(git log -1 --format=%ct 2>/dev/null) &&
   [ -n "$t" ]; then
  echo "$t"
else
  stat -c %Y CMakeLists.txt
fi
