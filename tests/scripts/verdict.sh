# shellcheck shell=bash
# Sourced by the check tests as `source verdict.sh <the check>`: sets $check, a scratch folder
# $work removed at exit, and failed=0. A difference from an expected verdict sets failed=1.
#   row <name> <expected: pass|fail> <tree>   notes a row; `verdicts` then runs $check once on
#                                              every tree noted (one interpreter for the table)
#                                              and compares each verdict with the expected one;
#   expect_verdict <name> <expected> <tree>    runs $check on the tree at once and compares;
#   switched_off <row> <what> <sed script>     runs a copy of the check with one rule taken out
#                                              on that row's tree, which must then pass: the row
#                                              stands on that rule.
check=$1
# A copy of a check made in $work finds the scripts' shared code where the check itself does.
export RZ_SCRIPTS_LIB
RZ_SCRIPTS_LIB="$(cd "$(dirname "$check")" && pwd)/lib"
# The interpreter found once for every run (see lib/python.sh).
# shellcheck source-path=SCRIPTDIR source=../../scripts/lib/python.sh
source "$RZ_SCRIPTS_LIB/python.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# compare <name> <expected> <verdict> <the check's output>
compare() {
  if [ "$3" != "$2" ]; then
    printf 'FAIL %s: expected %s, got %s\n%s\n' "$1" "$2" "$3" "$4"
    failed=1
  else
    printf 'ok   %s (%s)\n' "$1" "$3"
  fi
}

expect_verdict() {
  local name=$1 expected=$2 tree=$3
  local out verdict
  out=$("$check" "$tree" 2>&1)
  if [ $? -eq 0 ]; then verdict=pass; else verdict=fail; fi
  compare "$name" "$expected" "$verdict" "$out"
}

rows_name=()
rows_expected=()
rows_tree=()
row() {
  rows_name+=("$1")
  rows_expected+=("$2")
  rows_tree+=("$3")
}

# Given several trees, a check follows each one's output with a line of its own: "\x1e<exit
# status> <tree>" (scripts/lib/each_root.py).
verdicts() {
  local count=${#rows_tree[@]}
  if [ "$count" -le 1 ]; then
    [ "$count" -eq 0 ] || expect_verdict "${rows_name[0]}" "${rows_expected[0]}" "${rows_tree[0]}"
    return
  fi
  local all line status text="" i=0 mark=$'\x1e'
  all=$("$check" "${rows_tree[@]}" 2>&1)
  while IFS= read -r line; do
    if [[ $line == "$mark"* ]] && [ "$i" -lt "$count" ]; then
      status=${line#"$mark"}
      if [ "${status%% *}" = 0 ]; then status=pass; else status=fail; fi
      compare "${rows_name[i]}" "${rows_expected[i]}" "$status" "$text"
      text=""
      i=$((i + 1))
    else
      text+="$line"$'\n'
    fi
  done <<<"$all"
  if [ "$i" -ne "$count" ]; then
    printf 'FAIL the check gave %d verdicts for %d rows\n%s\n' "$i" "$count" "$text"
    failed=1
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
