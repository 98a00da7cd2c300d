#!/usr/bin/env bash
# Fails when a token the local server issued during a test run shows up in a file.
#   scripts/check-secrets.sh TOKENS_FILE SINCE_MARKER DIR...
# TOKENS_FILE lists the issued tokens, one a line (the server's --issued-tokens-file or
# $LOCALSUITE_ISSUED_TOKENS_FILE). Every file under the DIRs written after SINCE_MARKER (logs,
# temporary folders, anything the tests wrote) is searched; each hit is named.
set -euo pipefail
tokens=$1 marker=$2
shift 2
if [ ! -s "$tokens" ]; then
  echo "secrets check: no token was issued during the run"
  exit 0
fi
patterns=$(mktemp -p "$(dirname "$tokens")")
trap 'rm -f "$patterns"' EXIT
sort -u "$tokens" | grep -v '^$' >"$patterns" || true
count=$(wc -l <"$patterns")

# A compiler cache under a searched folder is no output of the tests.
hits=$(for d in "$@"; do
    [ -d "$d" ] && find "$d" -path '*/ccache' -prune -o -type f -newer "$marker" ! -samefile "$tokens" ! -samefile "$patterns" -print0
  done | xargs -0 -r grep -lF -f "$patterns" -- 2>/dev/null | sort -u || true)
if [ -n "$hits" ]; then
  echo "secrets check: FAILED, an issued token was found in:"
  printf '%s\n' "$hits" | sed 's/^/  /'
  exit 1
fi
echo "secrets check: none of the $count tokens issued was found in the files written during the run"
