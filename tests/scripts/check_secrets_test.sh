#!/usr/bin/env bash
# check_secrets_test.sh <check-secrets.sh>: runs the check on small folders, each with the tokens a
# run issued and the files around it, and compares its verdict with the expected one.
set -uo pipefail
secrets=$1
# shellcheck source=verdict.sh
source "$(dirname "$0")/verdict.sh" "$1"
check=$work/run-check
# The check's own arguments: the tokens, the run's start and the folders searched.
printf '#!/usr/bin/env bash\ncd "$1" && exec bash %q "$(cat tokens-at)" started logs tmp\n' "$secrets" >"$check"
chmod +x "$check"

# case <name> <expected: pass|fail> <tokens issued> [file=content[@old]]...: a file marked @old was
# written before the run started.
case_() {
  local name=$1 expected=$2 tokens=$3
  shift 3
  local dir="$work/$name" pair file content
  mkdir -p "$dir/logs" "$dir/tmp"
  touch -d '-1 hour' "$dir/started"
  # The tokens' own list lies in a searched folder, as it does in a test run.
  printf 'logs/issued-tokens' >"$dir/tokens-at"
  printf '%s' "$tokens" >"$dir/logs/issued-tokens"
  for pair in "$@"; do
    file=${pair%%=*}
    content=${pair#*=}
    mkdir -p "$dir/$(dirname "$file")"
    printf '%s\n' "${content%@old}" >"$dir/$file"
    [ "${content%@old}" = "$content" ] || touch -d '-2 hours' "$dir/$file"
  done
  expect_verdict "$name" "$expected" "$dir"
}

case_ token-in-a-log fail $'tok-aaa\ntok-bbb\n' logs/run.log='request Authorization: Bearer tok-bbb'
case_ token-in-a-nested-temporary-file fail $'tok-aaa\n' tmp/x/y/state.json='{"t":"tok-aaa"}'
case_ nothing-issued pass '' logs/run.log='tok-aaa'
case_ tokens-elsewhere-only pass $'tok-aaa\n' logs/run.log='signed in'
case_ file-from-before-the-run pass $'tok-aaa\n' logs/old.log='tok-aaa@old'
case_ compiler-cache-left-alone pass $'tok-aaa\n' tmp/ccache/0/entry='tok-aaa'
exit $failed
