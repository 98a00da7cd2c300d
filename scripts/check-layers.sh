#!/usr/bin/env bash
# check-layers.sh [root...]: fails when a source file includes from a layer above its own.
#   src:        kit, l10n < platform_adapter, auth_session < core < features < app
#               and, inside one feature, domain < data < application < presentation
#   features:   one feature may use another, but never round a loop (a uses b, b uses a, or
#               longer): what two features share goes down into core or kit
#   localsuite: its own files and kit only
# Prints each offending include as "file:line: ..." (and each loop with the include that makes
# each of its steps) and exits 1 when there is one.
set -euo pipefail
# The scripts' shared code (scripts/lib), also found by a copy of this check run elsewhere.
lib=${RZ_SCRIPTS_LIB:-"$(cd "$(dirname "$0")" && pwd)/lib"}
# shellcheck source-path=SCRIPTDIR source=lib/python.sh
source "$lib/python.sh"
# The tree to check (the repository by default), or several, as the table tests give them.
[ $# -gt 0 ] || set -- "$(dirname "$0")/.."

# Each include as the compiler finds it: the target is the path under src/ (or from
# localsuite/), whichever way the include spells it. A quoted name is looked for beside the file
# first ("../../features/b/x.h" included), then, as every angled name, in src/, which the build
# puts on the include path (a Qt or generated header found in neither keeps its name, which names
# no layer).
PYTHONPATH="$lib" "$RZ_PYTHON" -S -B "$lib/each_root.py" "$@" <<'PY'
import os, re, sys

directive = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.M)

def includes():
    """(file, line, target, as written) of each include."""
    for top in ("src", "localsuite"):
        for folder, dirs, files in os.walk(top):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                text = open(path, encoding="utf-8").read()
                for m in directive.finditer(text):
                    quote, written = m.group(1), m.group(2).strip()
                    beside = os.path.normpath(os.path.join(folder, written))
                    if quote == '"' and (os.path.exists(beside) or written.startswith(".")):
                        found = beside
                    else:
                        found = os.path.normpath(os.path.join("src", written))
                    if found.startswith("src" + os.sep):
                        target = found[len("src" + os.sep):]
                    else:
                        target = found  # localsuite/..., or outside both
                    yield path, text.count("\n", 0, m.start()) + 1, target, written

RANK = {"kit": 0, "l10n": 0, "platform_adapter": 1, "auth_session": 1, "core": 2, "features": 3, "app": 4}
STEP = {"domain": 0, "data": 1, "application": 2, "presentation": 3}

def part(parts, i):
    return parts[i] if i < len(parts) else ""

bad = False
via, uses, features = {}, {}, set()
for path, line, target, written in includes():
    f, t = path.split(os.sep), target.split(os.sep)
    if t[0] not in RANK and t[0] != "localsuite":
        continue  # a file of the same folder, a generated header or a Qt header
    why = ""
    if f[0] == "localsuite":
        if t[0] not in ("kit", "localsuite"):
            why = "localsuite uses kit only"
    elif t[0] == "localsuite":
        why = "the client never uses localsuite"
    elif RANK[t[0]] > RANK.get(part(f, 1), 0):
        why = f"{part(f, 1)} may not use {t[0]}"
    elif part(f, 1) == "features" and t[0] == "features" and part(f, 2) == part(t, 1) \
            and part(f, 3) in STEP and part(t, 2) in STEP and STEP[part(t, 2)] > STEP[part(f, 3)]:
        why = f"in features/{part(f, 2)}, {part(f, 3)} may not use {part(t, 2)}"
    if why:
        print(f'{path}:{line}: #include "{written}" ({why})')
        bad = True
    if f[0] == "src" and part(f, 1) == "features" and t[0] == "features" and part(f, 2) != part(t, 1) \
            and part(t, 1) != "":
        edge = (part(f, 2), part(t, 1))
        if edge not in via:
            via[edge] = f'{path}:{line}: #include "{written}"'
            uses.setdefault(edge[0], []).append(edge[1])
        features |= set(edge)

# Depth-first walk of the features; a feature met again while still on the path closes a loop,
# which is printed once, from the feature where it was first entered. A fixed order, so the same
# tree always names the same loop.
state, walk = {}, []
def visit(a):
    global bad
    state[a] = 1
    walk.append(a)
    for b in uses.get(a, []):
        if state.get(b) == 1:
            loop = walk[walk.index(b):]
            print("features loop: " + " -> ".join(loop + [b]))
            for i, step in enumerate(loop):
                print("  " + via[(step, loop[i + 1] if i + 1 < len(loop) else b)])
            bad = True
        elif b not in state:
            visit(b)
    walk.pop()
    state[a] = 2
for a in sorted(features):
    if a not in state:
        visit(a)

if bad:
    sys.exit(1)
print("check-layers: no include points up a layer, no loop between features")
PY
