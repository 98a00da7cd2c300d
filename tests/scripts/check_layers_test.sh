#!/usr/bin/env bash
# check_layers_test.sh <check-layers.sh>: runs the check on small trees, each a table row of
# files with one include each, and compares its verdict with the expected one. A target written
# <...> is included so; a quoted one is looked for beside its file first, then in src/, as the
# build's include path does.
set -uo pipefail
# shellcheck source-path=SCRIPTDIR source=verdict.sh
source "$(dirname "$0")/verdict.sh" "$1"

# case <name> <expected: pass|fail> <file=target>...
case_() {
  local name=$1 expected=$2
  shift 2
  local tree="$work/$name"
  local pair file target folders=("$tree/src" "$tree/localsuite")
  for pair in "$@"; do
    file=${pair%%=*}
    folders+=("$tree/${file%/*}")
  done
  mkdir -p "${folders[@]}"
  for pair in "$@"; do
    file=${pair%%=*}
    target=${pair#*=}
    case $target in
      \<*) printf '#include %s\n' "$target" >>"$tree/$file" ;;
      *) printf '#include "%s"\n' "$target" >>"$tree/$file" ;;
    esac
  done
  row "$name" "$expected" "$tree"
}

case_ one-way-between-features pass \
  src/features/a/presentation/p.cpp=features/b/domain/x.h \
  src/features/b/data/q.cpp=core/widgets/w.h
case_ two-features-round fail \
  src/features/a/presentation/p.cpp=features/b/domain/x.h \
  src/features/b/presentation/q.cpp=features/a/application/y.h
case_ three-features-round fail \
  src/features/a/presentation/p.cpp=features/b/domain/x.h \
  src/features/b/application/q.cpp=features/c/data/y.h \
  src/features/c/data/r.cpp=features/a/domain/z.h
case_ shared-part-moved-down pass \
  src/features/a/presentation/p.cpp=core/widgets/drag.h \
  src/features/b/presentation/q.cpp=core/widgets/drag.h \
  src/features/b/presentation/r.cpp=features/a/application/y.h
case_ within-one-feature-downwards pass \
  src/features/a/presentation/p.cpp=features/a/domain/x.h
case_ within-one-feature-upwards fail \
  src/features/a/domain/p.cpp=features/a/presentation/x.h
case_ core-uses-features fail \
  src/core/widgets/w.cpp=features/a/domain/x.h
case_ localsuite-uses-core fail \
  localsuite/s.cpp=core/api/a.h
# Every spelling the compiler resolves: angled from src/, and relative to the file.
case_ two-features-round-angled fail \
  src/features/a/presentation/p.cpp='<features/b/domain/x.h>' \
  src/features/b/presentation/q.cpp='<features/a/application/y.h>'
case_ two-features-round-relative fail \
  src/features/a/presentation/p.cpp=../../b/domain/x.h \
  src/features/b/presentation/q.cpp=../../../features/a/application/y.h
case_ one-way-relative pass \
  src/features/a/presentation/p.cpp=../../b/domain/x.h
case_ within-one-feature-relative-upwards fail \
  src/features/a/domain/p.cpp=../presentation/x.h
case_ within-one-feature-relative-downwards pass \
  src/features/a/presentation/p.cpp=../domain/x.h
case_ core-uses-features-angled fail \
  src/core/widgets/w.cpp='<features/a/domain/x.h>'
case_ core-uses-features-relative fail \
  src/core/widgets/w.cpp=../../features/a/domain/x.h
case_ client-uses-localsuite fail \
  src/app/main.cpp=../../localsuite/server.h
case_ localsuite-uses-core-relative fail \
  localsuite/s.cpp=../src/core/api/a.h
case_ localsuite-uses-kit pass \
  localsuite/s.cpp='<kit/http/h.h>'
case_ qt-header pass \
  src/kit/k.cpp='<QWidget>' \
  src/kit/l.cpp=moc_l.cpp

verdicts
exit $failed
