#!/usr/bin/env bash
# Start-up benchmark: time from exec to the first drawn mail window, and the process's
# proportional set size (PSS) 10 s later, for the real program with a restored session
# against the local suite server (demo data plus 500 generated inbox messages); the same
# two figures for a bare Qt window with a 1,000-row list, measured in the same run.
# Usage: bench/startup/startup_bench.sh [BUILD_DIR] [RUNS]   (default build-rel, 5)
# With RZ_STARTUP_BEFORE=<another build of the program>, that one is measured too, in turn with
# the others, to compare a change against the program without it in the same run.
# RZ_STARTUP_THEME=dark|light stores that theme as the demo user's setting before the runs.
# RZ_STARTUP_LOGS=<folder> keeps each start's probe lines there (the steps of the start, with its
# exec time), to see where a start goes. RZ_STARTUP_FRAMES=<folder> keeps every changed frame of
# each start there (PPM, one folder per start); RZ_STARTUP_WATCH_MS sets the grab interval (4 ms).
# The build needs -DRZ_BUILD_BENCH=ON (for bench_bare_list_window).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-rel}
runs=${2:-5}
# The sign-in is typed through the X server; curl stores the theme setting.
need=()
command -v xdotool >/dev/null || need+=(xdotool)
command -v curl >/dev/null || need+=(curl)
if [ ${#need[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

# The session is kept in the keyring: run again on a private D-Bus session with an
# unlocked keyring, before any display exists.
if [ -z "${RZ_BENCH_IN_KEYRING:-}" ]; then
  export RZ_BENCH_IN_KEYRING=1
  unset DISPLAY
  exec dbus-run-session -- scripts/with-keyring.sh "$0" "$build" "$runs"
fi

client=$build/src/app/rezadazed
bare=$build/bench/bench_bare_list_window
watcher=$build/bench/bench_screen_watch
suite=$build/localsuite/localsuite
for f in "$client" "$bare" "$suite" "$watcher"; do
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

# With RZ_STARTUP_THEME=dark (or light), the demo user's theme setting is stored on the server
# first: the sign-in below then sees it, and the measured starts open in that theme.
if [ -n "${RZ_STARTUP_THEME:-}" ]; then
  token=$(curl -sf -H 'Content-Type: application/json' \
    -d '{"email":"demo@example.test","password":"demo1234"}' "$REZADAZED_API_ORIGIN/api/v1/auth/login" |
    jq -r '.data.access_token // .access_token')
  curl -sf -o /dev/null -X PUT -H "Authorization: Bearer $token" -H 'Content-Type: application/json' \
    -d "{\"settings\":{\"themeMode\":\"$RZ_STARTUP_THEME\"}}" "$REZADAZED_API_ORIGIN/api/v1/settings"
fi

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

# measure PREFIX COMMAND...: prints "pixels_ms marker_ms pss_kb", or "fail". marker_ms is when
# the program had painted its rows and handed the frame to the window system; pixels_ms is when
# the screen's pixels showed that frame (both windows are timed this way): the last change seen
# from the start of the rows' paint to one grab after the marker, else the first one after it.
# An earlier change in that span is the frame before (the mail window repaints every 15-20 ms
# while it fills), so the figure is off by at most one grab (4 ms plus the grab itself).
measure() {
  local prefix=$1; shift
  local log=$work/run.log watch=$work/watch.log
  : >"$log"; : >"$watch"
  local frames=""
  if [ -n "${RZ_STARTUP_FRAMES:-}" ]; then
    frames=$RZ_STARTUP_FRAMES/$prefix-$(date +%s%N); mkdir -p "$frames"
  fi
  "$watcher" "${RZ_STARTUP_WATCH_MS:-4}" $frames >"$watch" 2>&1 &
  local wpid=$!
  for _ in $(seq 1 200); do grep -q '^screen-watch ready' "$watch" && break; sleep 0.02; done
  local start; start=$(now_ms)
  REZADAZED_STARTUP_PROBE=1 "$@" 2>"$log" >/dev/null &
  local pid=$!
  local frame="" paint="" shown=""
  for _ in $(seq 1 600); do
    paint=$(sed -n "s/^$prefix rows-paint epoch-ms=\([0-9]*\)$/\1/p" "$log" | head -n 1)
    frame=$(sed -n "s/^$prefix $marker_suffix epoch-ms=\([0-9]*\)$/\1/p" "$log" | head -n 1)
    if [ -n "$paint" ] && [ -n "$frame" ]; then
      shown=$(awk -v p="$paint" -v f="$frame" -F= '/^screen-change/ {
          if ($2 >= p && $2 <= f + 6) last = $2
          else if ($2 > f + 6 && !last) { last = $2; exit } }
        END { if (last) print last }' "$watch")
      [ -n "$shown" ] && break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$wpid" 2>/dev/null || true; wait "$wpid" 2>/dev/null || true
  if [ -n "${RZ_STARTUP_LOGS:-}" ]; then
    mkdir -p "$RZ_STARTUP_LOGS"
    { echo "started epoch-ms=$start"; cat "$log"; } >"$RZ_STARTUP_LOGS/$prefix-$(date +%s%N).log"
  fi
  if [ -z "$shown" ]; then echo fail; kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; return; fi
  sleep 10
  local pss; pss=$(pss_kb "$pid")
  kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
  echo "$(( shown - start )) $(( frame - start )) $pss"
}

median() { sort -n | awk '{a[NR]=$1} END {if (NR==0) print "-"; else if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

: >"$work/client.txt"; : >"$work/bare.txt"; : >"$work/before.txt"
before=${RZ_STARTUP_BEFORE:-}
for i in $(seq 1 "$runs"); do
  c=$(marker_suffix=first-mail-rows measure rezadazed-startup "$client")
  b=$(marker_suffix=first-frame measure bare-startup "$bare")
  echo "run $i: mail window $c | bare list window $b (ms to rows on screen, ms to frame handed over, PSS kB after 10 s)"
  [ "$c" != fail ] && echo "$c" >>"$work/client.txt"
  [ "$b" != fail ] && echo "$b" >>"$work/bare.txt"
  if [ -n "$before" ]; then
    o=$(marker_suffix=first-mail-rows measure rezadazed-startup "$before")
    echo "run $i: mail window before the change $o"
    [ "$o" != fail ] && echo "$o" >>"$work/before.txt"
  fi
done

col() { cut -d' ' -f"$2" "$work/$1.txt" | median; }
cm=$(col client 1); cf=$(col client 2); cp=$(col client 3)
bm=$(col bare 1); bf=$(col bare 2); bp=$(col bare 3)
echo "median mail window:       rows on screen ${cm} ms (frame handed over ${cf} ms), PSS ${cp} kB"
echo "median bare list window:  rows on screen ${bm} ms (frame handed over ${bf} ms), PSS ${bp} kB"
awk -v c="$cm" -v b="$bm" 'BEGIN { if (b > 0 && c != "-") printf "ratio rows on screen: %.2fx (target: at most 1.8x)\n", c / b }'
awk -v c="$cf" -v b="$bf" 'BEGIN { if (b > 0 && c != "-") printf "ratio frame handed over: %.2fx\n", c / b }'
if [ -n "$before" ]; then
  om=$(col before 1); of=$(col before 2); op=$(col before 3)
  echo "median mail window before: rows on screen ${om} ms (frame handed over ${of} ms), PSS ${op} kB"
  awk -v c="$om" -v b="$bm" 'BEGIN { if (b > 0 && c != "-") printf "ratio rows on screen before the change: %.2fx\n", c / b }'
fi
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
