#!/usr/bin/env bash
# tools/check_sources.sh: the source checks of CI (./setup.sh lint installs
# the tools and runs this).
#  - every C++ source and header is as clang-format writes it (.clang-format);
#  - cppcheck finds nothing, beside the findings that
#    tools/cppcheck-suppressions.txt leaves standing, each with its reason;
#  - every project include keeps to the floors of docs/DESIGN.md: a file
#    includes only from its own folder and the folders below it;
#  - the include blocks keep HACKING.md's order;
#  - every relative link of the Markdown pages leads somewhere.
# Prints what it finds and exits 1 when either check fails.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files '*.cpp' '*.h' 2>/dev/null ||
  find raster platform app window render sprites helpers display resources tools tests bench \
       -name '*.cpp' -o -name '*.h')
status=0

# The style is clang-format 14's (Debian 12's); later versions break a few
# lines differently from the same .clang-format, so with another version the
# format is not checked, and the check says so.
style_version=14
unformatted=()
version=$(clang-format --version | sed -n 's/.*clang-format version \([0-9]*\).*/\1/p')
if [ "$version" != "$style_version" ]; then
  echo "clang-format: version ${version:-unknown}, not $style_version: the format is not checked"
else
  for f in "${sources[@]}"; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
  done
  echo "clang-format: ${#sources[@]} files, ${#unformatted[@]} not in .clang-format's style"
fi
if [ ${#unformatted[@]} -gt 0 ]; then
  printf '  %s\n' "${unformatted[@]}"
  echo "  (clang-format -i FILE writes it; clang-format FILE | diff FILE - shows how)"
  status=1
fi

# The floors: what a folder's files may include of the project's own
# headers, by prefix. tools/, bench/ and tests/ stand beside the product and
# may include anything.
declare -A may_include=(
  [raster]="raster/"
  [resources]="raster/ resources/"
  [helpers]="raster/ helpers/"
  [sprites]="raster/ helpers/ sprites/"
  [render]="raster/ helpers/ sprites/ render/ platform/backend.h"
  [display]="raster/ helpers/ display/ platform/backend.h"
  [window]="raster/ resources/ helpers/ sprites/ render/ display/ window/ platform/backend.h"
  [platform]="raster/ platform/backend.h platform/guard_decision.h platform/present_ platform/verbose.h"
  [platform/x11]="raster/ platform/backend.h platform/guard_decision.h platform/present_ platform/x11/"
  [platform/wayland]="raster/ platform/backend.h platform/wayland/"
  [platform/win32]="raster/ platform/backend.h platform/guard_decision.h platform/present_ platform/win32/"
  [platform/web]="raster/ platform/backend.h platform/present_ platform/web/"
  [platform/sdl]="raster/ platform/backend.h platform/present_ platform/verbose.h platform/sdl/ platform/x11/ platform/wayland/"
  [app]="raster/ resources/ helpers/ sprites/ render/ display/ window/ platform/ app/"
)
upward=()
for f in "${sources[@]}"; do
  dir=${f%/*}
  [[ $f == */* ]] || continue
  case $dir in tools|tools/*|bench|bench/*|tests|tests/*) continue ;; esac
  allowed=${may_include[$dir]-}
  if [ -z "$allowed" ]; then
    upward+=("$f: folder $dir has no floor in tools/check_sources.sh")
    continue
  fi
  while IFS= read -r inc; do
    ok=0
    for prefix in $allowed; do [[ $inc == "$prefix"* ]] && ok=1; done
    [ $ok -eq 1 ] || upward+=("$f: includes $inc")
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$f")
done
echo "floors: ${#sources[@]} files, ${#upward[@]} includes above their floor"
if [ ${#upward[@]} -gt 0 ]; then
  printf '  %s\n' "${upward[@]}"
  echo "  (docs/DESIGN.md says which folder may use which)"
  status=1
fi

# The include blocks' order (HACKING.md): the file's own header, then the
# system's C headers, then C++'s, then the project's, each kind in blocks of
# its own. The Win32 API comes last: platform/win32/windows_api.h, the
# system headers that need it first, and a file's own header that brings it
# (such a file takes the project's constants before the API's macros of the
# same names). GoogleTest's and Google Benchmark's headers are C++. An
# include under #if stands where its condition is settled and is left out.
# Prints the first include out of order of each file.
include_order() {
  local own=${1%.cpp}.h own_win32=0
  if [[ $1 == *.cpp && -f $own ]] && grep -q '^#include "platform/win32/windows_api.h"' "$own"; then
    own_win32=1
  fi
  awk -v file="$1" -v own="$own" -v own_win32=$own_win32 '
    function kind(line, path) {
      path = line
      sub(/^#[ \t]*include[ \t]*/, "", path)
      if (path ~ /^"/) {
        gsub(/"/, "", path)
        if (path == "platform/win32/windows_api.h") return 5
        if (path == own && file ~ /\.cpp$/) return (seen && own_win32) ? 5 : 1
        return 4
      }
      if (top == 5 && path ~ /\.h>$/) return 5
      if (path ~ /^<(gtest|gmock|benchmark)\//) return 3
      if (path ~ /^</ && path !~ /\.h>$/) return 3
      return 2
    }
    function out(what) {
      if (!bad) printf "%s:%d: %s\n", file, NR, what
      bad = 1
    }
    BEGIN {
      name[1] = "its own header"; name[2] = "a C header"; name[3] = "a C++ header"
      name[4] = "a project header"; name[5] = "the Win32 API"
    }
    /^#[ \t]*if/ { depth++ }
    /^#[ \t]*endif/ { depth-- }
    /^#[ \t]*include/ && depth == 0 {
      k = kind($0)
      if (k == 1 && seen) out("its own header comes first")
      else if (k < top) out(name[k] " after " name[top])
      else if (seen && k != prev && !blank) out(name[k] " in the block of " name[prev])
      if (k > top) top = k
      prev = k; seen = 1; blank = 0
      next
    }
    /^[ \t]*$/ { blank = 1; next }
    !/^[ \t]*\/\// { blank = 0 }
  ' "$1"
}
misordered=()
for f in "${sources[@]}"; do
  while IFS= read -r line; do misordered+=("$line"); done < <(include_order "$f")
done
echo "include order: ${#sources[@]} files, ${#misordered[@]} out of order"
if [ ${#misordered[@]} -gt 0 ]; then
  printf '  %s\n' "${misordered[@]}"
  echo "  (HACKING.md, Includes, says the order)"
  status=1
fi

# The pages' links: every relative link in the Markdown pages names a file
# of the tree, and a #part of one names a heading of that page (as GitHub
# makes its anchors: lower case, spaces to hyphens, punctuation gone).
anchors_of() {
  sed -n 's/^#\{1,6\} \(.*\)/\1/p' "$1" | tr 'A-Z' 'a-z' |
    LC_ALL=C sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}
mapfile -t pages < <(git ls-files '*.md' 2>/dev/null || find . -name '*.md' -not -path './build*')
broken=()
for page in "${pages[@]}"; do
  while IFS= read -r link; do
    case $link in http://* | https://* | mailto:*) continue ;; esac
    file=${link%%#*}
    part=
    [[ $link == *"#"* ]] && part=${link#*#}
    if [ -z "$file" ]; then
      target=$page
    else
      target=$(dirname "$page")/$file
    fi
    if [ ! -e "$target" ]; then
      broken+=("$page: $link: no such file")
    elif [ -n "$part" ] && ! anchors_of "$target" | grep -qx -- "$part"; then
      broken+=("$page: $link: no such heading")
    fi
  done < <(grep -o '](\([^)]*\))' "$page" | sed 's/^](\(.*\))$/\1/')
done
echo "links: ${#pages[@]} pages, ${#broken[@]} broken"
if [ ${#broken[@]} -gt 0 ]; then
  printf '  %s\n' "${broken[@]}"
  status=1
fi

# The headers are checked where the sources include them: alone, every
# member of a header's struct looks unused.
cpp_sources=()
for f in "${sources[@]}"; do [[ $f == *.cpp ]] && cpp_sources+=("$f"); done
echo "cppcheck: ${#cpp_sources[@]} sources"
if ! cppcheck --enable=warning,style,performance,portability --std=c++20 --language=c++ \
     --library=googletest --inline-suppr \
     --suppressions-list=tools/cppcheck-suppressions.txt \
     -I . --quiet --error-exitcode=1 -j"$(nproc)" \
     --template='{file}:{line}: {severity}: {message} [{id}]' \
     "${cpp_sources[@]}"; then
  echo "cppcheck: findings above"
  status=1
fi
[ $status -eq 0 ] && echo "source checks: clean"
exit $status
