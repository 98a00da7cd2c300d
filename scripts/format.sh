#!/usr/bin/env bash
# format.sh [--check] [files...]: formats the tracked C++ sources under src, tests, localsuite
# and bench with the root .clang-format (or only the files given). With --check nothing is
# written: the files that would change are listed and the script fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
command -v clang-format >/dev/null 2>&1 || { echo "format.sh: clang-format is missing (apt-get install clang-format)" >&2; exit 2; }

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
    'localsuite/*.cpp' 'localsuite/*.h' 'bench/*.cpp' 'bench/*.h')
fi
[ ${#files[@]} -gt 0 ] || exit 0

if [ $check -eq 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format -i --style=file
  exit 0
fi

# clang-format reports each place that differs; the list keeps one line per file.
if ! out=$(printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format --style=file --dry-run -Werror 2>&1); then
  mapfile -t unformatted < <(printf '%s\n' "$out" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u)
  printf '%s\n' "${unformatted[@]}"
  echo "format.sh: ${#unformatted[@]} file(s) need formatting (run scripts/format.sh)" >&2
  exit 1
fi
echo "format.sh: every file is formatted"
