#!/usr/bin/env bash
# Start-up benchmark: time from exec to the first drawn mail window, and the process's
# proportional set size (PSS) 10 s later, for the real program with a restored session
# against the local suite server (demo data plus 500 generated inbox messages); the same
# two figures for a bare Qt window with a 1,000-row list, measured in the same run.
# Usage: bench/startup/startup_bench.sh [BUILD_DIR] [RUNS]   (default build-rel, 5)
# The build needs -DRZ_BUILD_BENCH=ON (for bench_bare_list_window).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-rel}
runs=${2:-5}

# The session is kept in the keyring: run again on a private D-Bus session with an
# unlocked keyring, before any display exists.
if [ -z "${RZ_BENCH_IN_KEYRING:-}" ]; then
  export RZ_BENCH_IN_KEYRING=1
  unset DISPLAY
  exec dbus-run-session -- scripts/with-keyring.sh "$0" "$build" "$runs"
fi

client=$build/src/app/rezadazed
bare=$build/bench/bench_bare_list_window
suite=$build/localsuite/localsuite
for f in "$client" "$bare" "$suite"; do
  [ -x "$f" ] || { echo "startup_bench: $f is missing (build with -DRZ_BUILD_BENCH=ON)" >&2; exit 2; }
done
command -v xdotool >/dev/null && command -v Xvfb >/dev/null || {
  echo "startup_bench: needs xdotool and xvfb" >&2; exit 2; }

work=$(mktemp -d)
# A free display and a free port, so that two runs can share a machine: a display whose
# socket and lock are absent, a port nobody answers on.
display=""
for n in $(seq 150 250); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=:$n; break; }
done
port=""
for p in $(seq 20000 20999); do
  (exec 3<>/dev/tcp/127.0.0.1/"$p") 2>/dev/null || { port=$p; break; }
done
[ -n "$display" ] && [ -n "$port" ] || { echo "startup_bench: no free display or port" >&2; exit 2; }
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

"$suite" --port "$port" --demo --generate 500 --db "$work/suite.sqlite" >"$work/suite.log" 2>&1 &
pids+=($!)
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && break; sleep 0.1; done

export DISPLAY=$display XDG_CONFIG_HOME=$work/config
export REZADAZED_API_ORIGIN="http://127.0.0.1:$port"
export REZADAZED_MANIFEST_URL="http://127.0.0.1:$port/dozozadove-releases/desktop/rezadazed/releases.json"

# Sign in once, skip the welcome screen, leave: the next starts restore the session.
"$client" >"$work/signin.log" 2>&1 &
signin=$!
for _ in $(seq 1 200); do xdotool search --onlyvisible --name RezadAzed >/dev/null 2>&1 && break; sleep 0.1; done
sleep 2
xdotool type --delay 20 "demo@example.test"; xdotool key Return; sleep 1
xdotool type --delay 20 "demo1234"; xdotool key Return; sleep 3
xdotool key Tab Tab space; sleep 2
kill "$signin"; wait "$signin" 2>/dev/null || true

now_ms() { date +%s%3N; }
pss_kb() { awk '/^Pss:/ {print $2}' "/proc/$1/smaps_rollup"; }

# measure NAME MARKER COMMAND...: prints "ms pss_kb", or "fail".
measure() {
  local marker=$1; shift
  local log=$work/run.log
  : >"$log"
  local start; start=$(now_ms)
  REZADAZED_STARTUP_PROBE=1 "$@" 2>"$log" >/dev/null &
  local pid=$!
  local frame=""
  for _ in $(seq 1 600); do
    frame=$(sed -n "s/^$marker epoch-ms=\([0-9]*\)$/\1/p" "$log" | head -n 1)
    [ -n "$frame" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$frame" ]; then echo fail; kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; return; fi
  sleep 10
  local pss; pss=$(pss_kb "$pid")
  kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
  echo "$(( frame - start )) $pss"
}

median() { sort -n | awk '{a[NR]=$1} END {if (NR==0) print "-"; else if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

: >"$work/client.txt"; : >"$work/bare.txt"
for i in $(seq 1 "$runs"); do
  c=$(measure "rezadazed-startup first-mail-rows" "$client")
  b=$(measure "bare-startup first-frame" "$bare")
  echo "run $i: mail window $c | bare list window $b (ms to first frame, PSS kB after 10 s)"
  [ "$c" != fail ] && echo "$c" >>"$work/client.txt"
  [ "$b" != fail ] && echo "$b" >>"$work/bare.txt"
done

cm=$(cut -d' ' -f1 "$work/client.txt" | median); cp=$(cut -d' ' -f2 "$work/client.txt" | median)
bm=$(cut -d' ' -f1 "$work/bare.txt" | median); bp=$(cut -d' ' -f2 "$work/bare.txt" | median)
echo "median mail window:       first frame ${cm} ms, PSS ${cp} kB"
echo "median bare list window:  first frame ${bm} ms, PSS ${bp} kB"
awk -v c="$cm" -v b="$bm" 'BEGIN { if (b > 0 && c != "-") printf "ratio first frame: %.2fx (target: at most 3x)\n", c / b }'
