#!/usr/bin/env bash
# Starts the real program under a private Xvfb against the local suite server with demo
# data, signs in as the demo user and saves screenshots of what it shows.
# Usage: scripts/gui-smoke.sh [OUT_DIR]   (default build/shots)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/shots}
need=()
command -v xdotool >/dev/null || need+=(xdotool)
command -v import >/dev/null || need+=(imagemagick)
if [ ${#need[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRZ_BUILD_TESTS=OFF
mkdir -p "$out"
work=$(mktemp -d)
port=$(( 20000 + RANDOM % 20000 ))
display=:$(( 150 + RANDOM % 100 ))

build/localsuite/localsuite --port "$port" --demo --db "$work/suite.sqlite" >"$work/suite.log" 2>&1 &
server=$!
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
client=""
trap 'kill $client $server $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 1 50); do (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && break; sleep 0.1; done

export DISPLAY=$display DBUS_SESSION_BUS_ADDRESS=disabled: XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export REZADAZED_API_ORIGIN="http://127.0.0.1:$port"
export REZADAZED_MANIFEST_URL="http://127.0.0.1:$port/dozozadove-releases/desktop/rezadazed/releases.json"
build/src/app/rezadazed >"$work/client.log" 2>&1 &
client=$!
for _ in $(seq 1 100); do xdotool search --onlyvisible --name RezadAzed >/dev/null 2>&1 && break; sleep 0.1; done
sleep 2
import -window root "$out/01-login.png"

# Two steps: the address, then the password.
xdotool type --delay 20 "demo@example.test"; xdotool key Return; sleep 1
xdotool type --delay 20 "demo1234"; xdotool key Return; sleep 3
import -window root "$out/02-after-sign-in.png"
# A new user with only the suite's mailbox is welcomed once; skip to the mail window.
xdotool key Tab Tab space; sleep 2
import -window root "$out/03-mail.png"
echo "gui-smoke: screenshots in $out"
