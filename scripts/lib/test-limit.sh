#!/usr/bin/env bash
# test-limit.sh <seconds> <program> [arguments...]: runs one test program within its time limit.
# The figure CMake gives is for a run of three programs per core. A more crowded machine is
# slower, not hung, so the limit is counted in the machine's time rather than the wall's: each
# second counts as much as the cores gave to everything that wanted one. That share is read
# every second from the kernel's count of tasks ready to run (the fourth field of
# /proc/loadavg) against three per core this process may use; RZ_TEST_CROWDING (set by
# scripts/test.sh from how crowded the cores were as the run started, 1 when unset) is its floor.
# Other work that starts later (a build, a browser) thus stretches the limit as it comes.
# Eight times the figure of the wall's time ends it whatever the count says, as CTest's own limit
# (cmake/RezadAzed.cmake) would a moment later.
set -uo pipefail
base=$1
shift
floor=$(awk -v crowding="${RZ_TEST_CROWDING:-1}" 'BEGIN { if (crowding < 1) crowding = 1; printf "%d", crowding * 1000 }')
limit_ms=$((base * floor))
cap_s=$((base * 8))
cores=$(nproc)
# QtTest's own watchdog ends a test function past this (every row of a table counted together).
export QTEST_FUNCTION_TIMEOUT=$((cap_s * 1000))

"$@" &
pid=$!
trap 'kill -TERM "$pid" 2>/dev/null' TERM INT HUP
spent_ms=0
waited_s=0
over=""
while kill -0 "$pid" 2>/dev/null; do
  sleep 1
  waited_s=$((waited_s + 1))
  read -r _ _ _ tasks _ </proc/loadavg
  ready=$((${tasks%/*} - 1)) # less this reader
  # Crowding in thousandths: the tasks ready to run against three per core, never under the floor.
  crowding=$((ready * 1000 / (3 * cores)))
  [ "$crowding" -lt "$floor" ] && crowding=$floor
  spent_ms=$((spent_ms + 1000 * floor / crowding))
  if [ "$spent_ms" -ge "$limit_ms" ] || [ "$waited_s" -ge "$cap_s" ]; then
    over=1
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 1; done
    kill -KILL "$pid" 2>/dev/null
    break
  fi
done
wait "$pid"
status=$?
if [ -n "$over" ]; then
  echo "*** Past its limit: $((limit_ms / 1000)) s of the machine's time, $waited_s s of the wall's ($base s at three programs a core, crowding at least ${RZ_TEST_CROWDING:-1})"
  [ "$status" -eq 0 ] && status=124
fi
exit "$status"
