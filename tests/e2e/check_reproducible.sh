#!/usr/bin/env bash
# tests/e2e/check_reproducible.sh DEB [DIR]: builds the Debian package again
# from these sources, as ./setup.sh package does, in the fresh folder DIR
# (build-again/ by default, removed first) and so later than DEB was made,
# then checks that the two .deb files are the same byte for byte. What a
# second build must not change is the package: not its build folder, nor
# the time it was built at, nor the options beyond the program's (DIR has
# no tests, benchmarks or tools). Prints both sha256 sums; on a difference,
# which members and files differ. Exits 0 when they are the same, 1 if not.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 DEB [DIR]" >&2; exit 2; }
first=$(realpath "$1")
dir=${2:-build-again}
jobs=${TARNWICK_JOBS:-$(nproc)}

rm -rf "$dir"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release \
  -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF -DTARNWICK_TOOLS=OFF >/dev/null
cmake --build "$dir" -j"$jobs" >/dev/null
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(tools/source_date_epoch.sh)}
export SOURCE_DATE_EPOCH
(cd "$dir" && cpack -G DEB >/dev/null)
second=$(realpath "$dir/$(basename "$first")")

sha256sum "$first" "$second"
if cmp -s "$first" "$second"; then
  echo "ok reproducible: two builds of $(git rev-parse --short HEAD 2>/dev/null || echo these sources) give the same $(basename "$first")"
  exit 0
fi
echo "FAIL reproducible: the two builds differ" >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for n in 1 2; do
  deb=$first
  [ $n -eq 1 ] || deb=$second
  mkdir -p "$work/$n/data" "$work/$n/control"
  ar tv "$deb" >"$work/$n/members"
  dpkg-deb -x "$deb" "$work/$n/data"
  dpkg-deb -e "$deb" "$work/$n/control"
  dpkg-deb -c "$deb" >"$work/$n/listing"
done
diff "$work/1/members" "$work/2/members" >&2 || true
diff "$work/1/listing" "$work/2/listing" >&2 || true
diff -r "$work/1/control" "$work/2/control" >&2 || true
diff -rq "$work/1/data" "$work/2/data" >&2 || true
exit 1
