# shellcheck shell=bash
# Sourced by the check tests as `source verdict.sh <the check>`: sets $check, a scratch folder
# $work removed at exit, and failed=0. `expect_verdict <name> <expected: pass|fail> <tree>` runs
# $check on the tree, compares its verdict with the expected one and sets failed=1 on a difference.
# `switched_off <row> <what> <sed script>` runs a copy of the check with one rule taken out on that
# row's tree, which must then pass: the row stands on that rule.
check=$1
# A copy of a check made in $work finds the scripts' shared code where the check itself does.
export RZ_SCRIPTS_LIB
RZ_SCRIPTS_LIB="$(cd "$(dirname "$check")" && pwd)/lib"
# The interpreter found once for every row (see lib/python.sh).
# shellcheck source-path=SCRIPTDIR source=../../scripts/lib/python.sh
source "$RZ_SCRIPTS_LIB/python.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

expect_verdict() {
  local name=$1 expected=$2 tree=$3
  local out verdict
  out=$("$check" "$tree" 2>&1)
  if [ $? -eq 0 ]; then verdict=pass; else verdict=fail; fi
  if [ "$verdict" != "$expected" ]; then
    printf 'FAIL %s: expected %s, got %s\n%s\n' "$name" "$expected" "$verdict" "$out"
    failed=1
  else
    printf 'ok   %s (%s)\n' "$name" "$verdict"
  fi
}

real_check=$check
switched_off() {
  local row=$1 what=$2 script=$3
  local copy="$work/check-without-$what.sh"
  sed "$script" "$real_check" >"$copy"
  chmod +x "$copy"
  if cmp -s "$copy" "$real_check"; then
    printf 'FAIL switching off %s: the rule was not found in the check\n' "$what"
    failed=1
    return
  fi
  check=$copy
  expect_verdict "$row without $what" pass "$work/$row"
  check=$real_check
}
