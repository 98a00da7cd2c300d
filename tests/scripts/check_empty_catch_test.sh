#!/usr/bin/env bash
# check_empty_catch_test.sh <check-empty-catch.sh>: runs the check on small trees, each one source
# file holding one catch, and compares its verdict with the expected one.
set -uo pipefail
# shellcheck source-path=SCRIPTDIR source=verdict.sh
source "$(dirname "$0")/verdict.sh" "$1"

# case <name> <expected: pass|fail> <the code after "try { work(); }"> [file under the tree]
case_() {
  local name=$1 expected=$2 handler=$3 file=${4:-src/core/a.cpp}
  local tree="$work/$name"
  mkdir -p "$tree/src" "$tree/localsuite" "$tree/${file%/*}"
  printf 'void f()\n{\n    try {\n        work();\n    } %s\n}\n' "$handler" >"$tree/$file"
  row "$name" "$expected" "$tree"
}

# Bodies that do nothing and say nothing, whatever is caught and however it is spelled.
case_ catch-all-empty fail 'catch (...) {}'
case_ catch-all-blank-lines fail 'catch (...)
    {

    }'
case_ typed-catch-empty fail 'catch (const std::exception &) {}'
case_ named-catch-empty fail 'catch (const HttpError &error) {}'
case_ empty-statement fail 'catch (...) { ; }'
case_ empty-block fail 'catch (...) { {} ; }'
case_ void-zero fail 'catch (...) { (void)0; }'
case_ void-cast-of-the-exception fail 'catch (const std::exception &e) { static_cast<void>(e); }'
case_ unused-macro fail 'catch (const std::exception &e) { Q_UNUSED(e); }'
case_ bare-literal fail 'catch (...) { 0; }'
case_ wordless-block-comment fail 'catch (...) { /**/ }'
case_ wordless-line-comment fail 'catch (...) { //
    }'
case_ punctuation-only-comment fail 'catch (...) { /* - */ }'
case_ bare-return fail 'catch (...) { return; }'
case_ bare-co-return fail 'catch (...) {
        co_return;
    }'
case_ in-a-header fail 'catch (...) {}' src/core/a.h
case_ in-localsuite fail 'catch (...) {}' localsuite/a.cpp
case_ function-try-block fail '
}
void g()
try {
    work();
} catch (...) {
}
void h() {'
# Bodies that do something, or say why nothing is done.
case_ comment-says-why pass 'catch (...) {
        // The cache is only a shortcut: the server answers again.
    }'
case_ block-comment-says-why pass 'catch (const std::exception &) { /* best effort: a stale entry is refetched */ }'
case_ logs pass 'catch (const std::exception &e) { qWarning("echec: %s", e.what()); }'
case_ returns-a-value pass 'catch (...) { co_return false; }'
case_ rethrows pass 'catch (...) { throw; }'
case_ sets-a-flag pass 'catch (...) { failed = true; }'
case_ nested-statement pass 'catch (...) { { report(); } }'
case_ conditional-statement pass 'catch (...) { if (log) {} }'
# Text that only looks like an empty catch.
case_ in-a-string pass 'catch (...) { show("catch (...) {}"); }
    auto s = "catch (...) {}";'
case_ in-a-raw-string pass 'catch (...) { show(R"(catch (...) {})"); }'
case_ in-a-comment pass 'catch (...) { throw; } // catch (...) {} would lose it'
verdicts

# Rows standing on one rule each: a copy of the check with that rule switched off lets the row
# through.
switched_off punctuation-only-comment the-word-rule 's/^WORD = re.compile(.*)$/WORD = re.compile(r"\\S")/'
switched_off bare-return the-bare-return-rule 's/if s in (\["return"\], \["co_return"\]):/if False:/'
switched_off bare-co-return the-bare-return-rule 's/if s in (\["return"\], \["co_return"\]):/if False:/'
exit $failed
