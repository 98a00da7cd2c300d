# Sourced by the check tests as `source verdict.sh <the check>`: sets $check, a scratch folder
# $work removed at exit, and failed=0. `expect_verdict <name> <expected: pass|fail> <tree>` runs
# $check on the tree, compares its verdict with the expected one and sets failed=1 on a difference.
check=$1
# A copy of a check made in $work finds the scripts' shared Python where the check itself does.
export RZ_SCRIPTS_LIB
RZ_SCRIPTS_LIB="$(cd "$(dirname "$check")" && pwd)/lib"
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
