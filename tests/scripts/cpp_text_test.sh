#!/usr/bin/env bash
# cpp_text_test.sh <scripts/lib>: the check scripts' shared reader of C++ text against a table of
# sources and what it must leave of them: comments and literals blanked, quotes and prefixes
# kept, every other character where it was (so offsets and line numbers stay true).
set -uo pipefail
lib=$1
# shellcheck source-path=SCRIPTDIR source=../../scripts/lib/python.sh
source "$lib/python.sh"
PYTHONPATH="$lib" "$RZ_PYTHON" -S -B - <<'PY'
import sys
from cpp_text import code_only

ROWS = [
    # name, source, what the reader leaves
    ("char-with-prefix-holding-a-double-quote", "QChar q = u'\"'; e->setObjectName(id);\nf(id);",
     "QChar q = u' '; e->setObjectName(id);\nf(id);"),
    ("char-with-each-prefix", "U'\"' + L'\"' + u8'\"' + id", "U' ' + L' ' + u8' ' + id"),
    ("char-holding-an-escaped-quote", "c == '\\'' && id", "c == '  ' && id"),
    ("plain-char-holding-a-double-quote", "c == '\"' ? id : x", "c == ' ' ? id : x"),
    ("digit-separators", "n = 1'000'000; s = \"a\";", "n = 1'000'000; s = \" \";"),
    ("string-with-prefix", "u8\"x'y\" + u\"z\" + id", "u8\"   \" + u\" \" + id"),
    ("string-holding-an-escaped-quote", "\"a\\\"b\" + id", "\"    \" + id"),
    ("adjacent-strings", "\"a\"\"b\" id", "\" \"\" \" id"),
    ("raw-string-with-a-delimiter", "R\"x(a)\" id)x\" + id", "              + id"),
    ("raw-string-with-prefixes", "u8R\"(a)\" + LR\"(b)\" + id", "         +         + id"),
    ("raw-string-over-lines", "R\"(a\n\"b)\"\nid", "    \n    \nid"),
    ("no-raw-string-inside-a-name", "FOOR\"(a)\" id", "FOOR\"   \" id"),
    ("unclosed-string-keeps-the-line-break", "s = \"a\nid;\n", "s = \" \nid;\n"),
    ("unclosed-char-at-the-end", "c = 'a", "c = ' "),
    ("line-comment-holding-a-quote", "// don't\nid", "        \nid"),
    ("block-comment-over-lines", "/* \"a\n b' */ id", "     \n       id"),
    ("comment-markers-in-a-string", "\"// /*\" id", "\"     \" id"),
]

failed = 0
for name, source, expected in ROWS:
    got = code_only(source)
    if got != expected:
        print(f"FAIL {name}: from {source!r}\n  expected {expected!r}\n  got      {got!r}")
        failed = 1
    else:
        print(f"ok   {name}")
sys.exit(failed)
PY
