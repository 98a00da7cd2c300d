#!/usr/bin/env bash
# build.sh <build-dir> [cmake options...]: configures (once) and builds with Ninja.
# Every build uses clang, the compiler the tests run on (REZADAZED_CXX names another clang); a
# directory configured with another compiler is configured afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
compiler=${CXX:-${REZADAZED_CXX:-clang++}}
fresh=()
if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang' "$dir/CMakeCache.txt"; then
  echo "build: $dir was configured with another compiler than clang; configuring it afresh"
  fresh=(--fresh)
fi
if [ ! -f "$dir/build.ninja" ] || [ ${#fresh[@]} -gt 0 ]; then
  CXX=$compiler cmake "${fresh[@]}" -S . -B "$dir" -G Ninja "$@"
fi
cmake --build "$dir" --parallel "$(nproc)"
