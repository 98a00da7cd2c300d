#!/usr/bin/env bash
# Builds RezadAzed, starts the local suite server with demo data on loopback and
# starts the client pointed at it. Without a display, runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRZ_BUILD_TESTS=OFF

data=${REZADAZED_DEMO_DIR:-$HOME/.cache/rezadazed-demo}
mkdir -p "$data"
port=${REZADAZED_DEMO_PORT:-8765}
build/localsuite/localsuite --port "$port" --demo --db "$data/localsuite.sqlite" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
  (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && break
  sleep 0.1
done

export REZADAZED_API_ORIGIN="http://127.0.0.1:$port"
export REZADAZED_MANIFEST_URL="http://127.0.0.1:$port/dozozadove-releases/desktop/rezadazed/releases.json"
export REZADAZED_HUB_ORIGIN="http://127.0.0.1:$port/hub"
echo "run: local suite server on $REZADAZED_API_ORIGIN (demo login: demo@example.test / demo1234)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found, starting the client under Xvfb (with a private D-Bus session and keyring)"
  dbus-run-session -- scripts/with-keyring.sh xvfb-run -a -s "-screen 0 1400x900x24" build/src/app/rezadazed "$@"
else
  build/src/app/rezadazed "$@"
fi
