#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them with CTest. The keyring tests run
# inside a private D-Bus session with an unlocked gnome-keyring.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-layers.sh
scripts/check-coawait-temporaries.sh
scripts/check-dialog-writes.sh
scripts/check-empty-catch.sh
scripts/check-stylesheet-selectors.sh
scripts/check-outside-text-raw.sh
scripts/format.sh --check
dir=${REZADAZED_TEST_BUILD:-build-test}
# CI builds from scratch: compiling each target as one unit there saves most of the build. A
# working directory keeps one unit per file, so that an edit recompiles only its own file
# (REZADAZED_UNITY_BUILD=ON|OFF overrides either; it counts when the directory is configured).
unity=${REZADAZED_UNITY_BUILD:-$([ -n "${CI:-}" ] && echo ON || echo OFF)}
# The sanitizer build compiles with clang: with ASan and UBSan on, it builds this code in well
# under half the time g++ takes (its precompiled headers load lazily and its unoptimised code
# generation is quicker), which keeps a cold two-core CI run short. A build directory keeps the
# compiler it was configured with; REZADAZED_TEST_CXX names another for a new one.
[ -f "$dir/build.ninja" ] || export CXX=${REZADAZED_TEST_CXX:-clang++}
# A working directory keeps line tables (-g1) so that a sanitizer report names file and line.
# CI builds none (-g0), which saves a sixth of its compile time; its reports still name each
# frame's function, and a failed check still says its own file and line
# (REZADAZED_TEST_DEBUG_INFO overrides either; it counts when the directory is configured).
debug_info=${REZADAZED_TEST_DEBUG_INFO:-$([ -n "${CI:-}" ] && echo -g0 || echo -g1)}
scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=Debug -DRZ_SANITIZE=ON -DRZ_SANITIZE_DEBUG_INFO="$debug_info" \
  -DRZ_BUILD_TESTS=ON -DRZ_UNITY_BUILD="$unity"

export QT_QPA_PLATFORM=offscreen QTEST_DISABLE_STACK_DUMP=1
# LeakSanitizer checks every test program as it ends: a leak fails the test like any other
# report. scripts/lsan.supp names the one-time allocations of system libraries it must not
# count (never a frame of this project).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
unset DISPLAY

# Secrets check: the local server lists every token it issues; once the tests ran, no file
# written during the run (their TMPDIR and the build's logs included) may hold one.
run_dir=$(realpath -m "$dir")/test-run
rm -rf "$run_dir" && mkdir -p "$run_dir/tmp" && touch "$run_dir/started"
export TMPDIR=$run_dir/tmp LOCALSUITE_ISSUED_TOKENS_FILE=$run_dir/issued-tokens

status=0
log=$(mktemp)
# Most programs keep a core busy a third of their time or less (they wait for the window's
# timers and for the local server), so three run per idle core; CTest starts the costliest first
# (cmake/TestCosts.cmake). Only the cores the machine leaves idle count: other work already
# running (another build, a busy loop) would otherwise starve programs that were counted on a
# core of their own. They are measured over a second as the run starts, from the kernel's CPU
# time counters (cpu user nice system idle iowait irq softirq steal). At least one runs per core
# all the same: the other work shares the cores with them, and fewer would stretch the run far
# past its limit. A journey program takes up to about 700 MB with the sanitizers: one program
# per GB of the memory there is caps the number. At least two run. REZADAZED_TEST_JOBS sets it.
# The cores this run may use (taskset narrows them), one number a line.
allowed_cpus() {
  sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | tr ',' '\n' \
    | awk -F- '{ last = NF > 1 ? $2 : $1; for (i = $1; i <= last; i++) print i }'
}
# How many of them other work leaves idle, over a second.
idle_cores() {
  { grep '^cpu[0-9]' /proc/stat; sleep 1; grep '^cpu[0-9]' /proc/stat; } | awk -v cpus="$(allowed_cpus | tr '\n' ' ')" '
    BEGIN { n = split(cpus, list, " "); for (i = 1; i <= n; i++) mine["cpu" list[i]] = 1 }
    !($1 in mine) { next }
    { idle = $5 + $6; total = 0; for (i = 2; i <= 9; i++) total += $i
      if (!($1 in idle1)) { idle1[$1] = idle; total1[$1] = total; next }
      sum += total > total1[$1] ? (idle - idle1[$1]) / (total - total1[$1]) : 1 }
    END { printf "%.2f\n", sum }'
}
idle=$(idle_cores)
jobs=${REZADAZED_TEST_JOBS:-$(awk -v idle="$idle" -v cores="$(nproc)" '/^MemAvailable:/ {
  by_memory = int($2 / 1000000); jobs = int(3 * idle + 0.5); if (jobs < cores) jobs = cores
  if (by_memory < jobs) jobs = by_memory
  if (jobs < 2) jobs = 2; print jobs }' /proc/meminfo)}
# Each program's time limit is set for three programs per core. With more sharing each core (the
# programs and the other work that was running as the run started), the limits stretch by as
# much (scripts/lib/test-limit.sh, which also follows work that comes later): a crowded machine
# is slower, not hung.
RZ_TEST_CROWDING=$(awk -v jobs="$jobs" -v idle="$idle" -v cores="$(nproc)" \
  'BEGIN { c = (jobs + cores - idle) / cores / 3; if (c < 1) c = 1; printf "%.2f", c }')
export RZ_TEST_CROWDING
echo "ctest: $jobs programs at once, $idle of $(nproc) cores idle, time limits x $RZ_TEST_CROWDING"
(cd "$dir" && ctest --output-on-failure -j "$jobs" -LE "keyring") 2>&1 | tee "$log" || status=1
if (cd "$dir" && ctest -N -L keyring | grep -q "Total Tests: [1-9]"); then
  dbus-run-session -- scripts/with-keyring.sh bash -c "cd '$dir' && ctest --output-on-failure -L keyring" 2>&1 \
    | tee -a "$log" || status=1
fi
scripts/check-secrets.sh "$LOCALSUITE_ISSUED_TOKENS_FILE" "$run_dir/started" "$dir" \
  "$HOME/.config" "$HOME/.local/share" "$HOME/.cache" "$HOME/.qttest" || status=1
# One closing line for both runs: "N passed, N failed".
read -r passed failed < <(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1 \2/p' "$log" \
  | awk '{ f += $1; t += $2 } END { print t - f, f + 0 }')
# The failures again, at the very end where a shortened CI log still shows them.
if grep -qE '^FAIL!|ERROR: (Address|Leak)Sanitizer|runtime error:|QFATAL|Subprocess aborted|\*\*\*Timeout|\*\*\* Past its limit' "$log"; then
  echo "---- failures ----"
  grep -E -A2 '^FAIL!|ERROR: (Address|Leak)Sanitizer|runtime error:|QFATAL|Subprocess aborted|\*\*\*Timeout' "$log" \
    | grep -vE 'MailStompClient|RezadAzedHTTP' | cut -c1-400 | head -n 80
  echo "------------------"
fi
rm -f "$log"
[ "${failed:-1}" = "0" ] || status=1
echo "ctest: ${passed:-0} passed, ${failed:-0} failed"
exit $status
