#!/usr/bin/env bash
# check-coawait-temporaries.sh [root...]: fails when a co_await expression in src/ or localsuite/
# builds a lambda or a braced temporary (Type{...}). g++ 12 destroys such a temporary twice,
# freeing what it holds; the program is built with clang, but the code keeps to the form that
# every compiler gets right: the callable or value in a named local, then co_await on it.
set -euo pipefail
# The scripts' shared code (scripts/lib), also found by a copy of this check run elsewhere.
lib=${RZ_SCRIPTS_LIB:-"$(cd "$(dirname "$0")" && pwd)/lib"}
# shellcheck source-path=SCRIPTDIR source=lib/python.sh
source "$lib/python.sh"
# The tree to check (the repository by default), or several, as the table tests give them.
[ $# -gt 0 ] || set -- "$(dirname "$0")/.."
PYTHONPATH="$lib" "$RZ_PYTHON" -S -B "$lib/each_root.py" "$@" <<'PY'
import os, re, sys
from cpp_text import code_only
temporary = re.compile(r"(?<![\w\]\)])\[[^\[\]]*\]\s*(\(|\{|mutable|->)|[A-Za-z_>]\s*\{")
# The awaiter a class hands out for itself (trivially destructible) is not a held temporary.
allowed = {"Wait{this}"}
found = []
for top in ("src", "localsuite"):
    for folder, _, files in os.walk(top):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            text = code_only(open(path, encoding="utf-8").read())
            for m in re.finditer(r"\bco_await\b", text):
                i, depth = m.end(), 0
                while i < len(text):
                    c = text[i]
                    if c in "([{":
                        depth += 1
                    elif c in ")]}":
                        depth -= 1
                        if depth < 0:
                            break
                    elif c == ";" and depth == 0:
                        break
                    i += 1
                expression = text[m.end():i]
                hit = temporary.search(expression)
                if hit and not any(a in expression for a in allowed):
                    line = text.count("\n", 0, m.start()) + 1
                    found.append(f"{path}:{line}: co_await on a temporary: {expression.strip().splitlines()[0][:90]}")
for f in found:
    print(f)
sys.exit(1 if found else 0)
PY
