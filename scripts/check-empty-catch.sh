#!/usr/bin/env bash
# check-empty-catch.sh [root]: fails when a catch-all in src/ has an empty body (nothing, or only
# white space). A failure caught there vanishes without a trace: the body logs the cause, says it
# to the person, or holds a comment saying why it may be ignored (a body of only a comment passes).
# Prints each one as "file:line: ..." and exits 1 when there is one.
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"
python3 - <<'PY'
import os, re, sys
empty = re.compile(r"\bcatch\s*\(\s*\.\.\.\s*\)\s*\{\s*\}")
found = []
for folder, _, files in os.walk("src"):
    for name in sorted(files):
        if not name.endswith((".cpp", ".h")):
            continue
        path = os.path.join(folder, name)
        text = open(path, encoding="utf-8").read()
        # A "catch (...) {}" written inside a string literal is no code.
        text = re.sub(r'"(\\.|[^"\\\n])*"', lambda m: '"' + " " * (len(m.group()) - 2) + '"', text)
        for m in empty.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            found.append(f"{path}:{line}: empty catch (...): log the cause, show it, or say why it may be ignored")
for f in sorted(found):
    print(f)
sys.exit(1 if found else 0)
PY
echo "check-empty-catch: every catch-all logs, shows or explains"
