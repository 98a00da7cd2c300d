#!/usr/bin/env bash
# check_coawait_temporaries_test.sh <check-coawait-temporaries.sh>: runs the check on small trees,
# each one coroutine with one co_await, and compares its verdict with the expected one.
set -uo pipefail
# shellcheck source-path=SCRIPTDIR source=verdict.sh
source "$(dirname "$0")/verdict.sh" "$1"

# case <name> <expected: pass|fail> <the coroutine's body> [file under the tree]
case_() {
  local name=$1 expected=$2 body=$3 file=${4:-src/core/a.cpp}
  local tree="$work/$name"
  mkdir -p "$tree/src" "$tree/localsuite" "$tree/${file%/*}"
  printf 'QCoro::Task<> f()\n{\n%s\n}\n' "$body" >"$tree/$file"
  row "$name" "$expected" "$tree"
}

case_ lambda-awaited fail '    co_await run([this] { return 1; });'
case_ mutable-lambda-awaited fail '    co_await run([n]() mutable { return ++n; });'
case_ braced-temporary-awaited fail '    co_await store->save(Request{id, text});'
case_ in-localsuite fail '    co_await run([] { return 1; });' localsuite/s.cpp
case_ in-a-header fail '    co_await run([] { return 1; });' src/core/a.h
case_ named-callable pass '    auto job = [this] { return 1; };
    co_await run(job);'
case_ named-value pass '    const Request request{id, text};
    co_await store->save(request);'
case_ awaiter-of-its-own pass '    co_await Wait{this};'
case_ subscript-call pass '    co_await handlers[i](x);'
case_ in-a-comment pass '    // co_await run([] { return 1; });
    co_await run(job);'
case_ in-a-block-comment pass '    /* co_await run([] { return 1; }); */
    co_await run(job);'
case_ after-a-quote-character fail "    const QChar quote = u'\"'; co_await run([] { return 1; });"
case_ in-a-string pass '    log("co_await run([] { return 1; })");
    co_await run(job);'
verdicts
exit $failed
