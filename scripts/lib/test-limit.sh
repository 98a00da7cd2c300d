#!/usr/bin/env bash
# test-limit.sh <seconds> <program> [arguments...]: runs one test program within its time limit.
# The figure CMake gives is for a run of three programs per free core; RZ_TEST_CROWDING (set
# by scripts/test.sh from how many programs share each core in this run, 1 when unset)
# stretches it, so that a crowded machine's slower turns are not taken for a hang.
set -uo pipefail
base=$1
shift
limit=$(awk -v base="$base" -v crowding="${RZ_TEST_CROWDING:-1}" \
  'BEGIN { if (crowding < 1) crowding = 1; printf "%d", base * crowding }')
# QtTest's own watchdog ends a test function past this (every row of a table counted together).
export QTEST_FUNCTION_TIMEOUT=$((limit * 1000))
timeout --kill-after=30 "$limit" "$@"
status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "*** Past its limit: $limit s ($base s at three programs a core, crowding ${RZ_TEST_CROWDING:-1})"
fi
exit "$status"
