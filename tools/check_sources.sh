#!/usr/bin/env bash
# tools/check_sources.sh: the source checks of CI (./setup.sh lint installs
# the tools and runs this).
#  - every C++ source and header is as clang-format writes it (.clang-format);
#  - cppcheck finds nothing, beside the findings that
#    tools/cppcheck-suppressions.txt leaves standing, each with its reason.
# Prints what it finds and exits 1 when either check fails.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files '*.cpp' '*.h' 2>/dev/null ||
  find platform window render sprites helpers display resources tools tests bench \
       -name '*.cpp' -o -name '*.h')
status=0

unformatted=()
for f in "${sources[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
done
echo "clang-format: ${#sources[@]} files, ${#unformatted[@]} not in .clang-format's style"
if [ ${#unformatted[@]} -gt 0 ]; then
  printf '  %s\n' "${unformatted[@]}"
  echo "  (clang-format -i FILE writes it; clang-format FILE | diff FILE - shows how)"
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
