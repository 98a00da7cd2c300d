#!/usr/bin/env bash
# check-outside-text-raw.sh [root...]: fails on a use of kit::OutsideText's raw value where a view
# could show it. Outside text (kit/safe_html/outside_text.h) reaches a widget only through its
# shown forms; its raw value, rawForWire(), is for the code that puts it on the wire or in
# storage. So rawForWire may be named:
#   - in the data and domain code (a data/ or domain/ folder under src/), which parses and
#     writes it;
#   - in the kit's own shown forms (kit/safe_html/outside_text.*, outside_text_field.*);
#   - in a file listed in scripts/outside-text-raw-allowed.txt, one "path: reason" a line.
# Every other use is a finding, whatever its shape (".", "->", a member pointer, a name split
# over lines); comments and string literals are not uses. An allow-list line without a reason,
# or naming a file that no longer uses the accessor, is a finding too, so the list stays short
# and each entry says why.
# Prints each finding as "file:line: ..." and exits 1 when there is one.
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

ACCESSOR = "rawForWire"
SHOWN_FORMS = {os.path.join("src", "kit", "safe_html", name) for name in
               ("outside_text.h", "outside_text.cpp", "outside_text_field.h", "outside_text_field.cpp")}
ALLOW_FILE = os.path.join("scripts", "outside-text-raw-allowed.txt")

def exempt(path):
    parts = path.split(os.sep)
    return path in SHOWN_FORMS or "data" in parts[1:-1] or "domain" in parts[1:-1]

findings = []
allowed = {}
if os.path.exists(ALLOW_FILE):
    for number, line in enumerate(open(ALLOW_FILE, encoding="utf-8"), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        path, _, reason = line.partition(":")
        path = os.path.normpath(path.strip())
        if not reason.strip():
            findings.append(f"{ALLOW_FILE}:{number}: {path} is allowed without a reason")
            continue
        allowed[path] = number

used = set()
use = re.compile(r"\b" + ACCESSOR + r"\b")
for folder, _, files in os.walk("src"):
    for name in sorted(files):
        if not name.endswith((".cpp", ".h")):
            continue
        path = os.path.join(folder, name)
        text = code_only(open(path, encoding="utf-8").read())
        for m in use.finditer(text):
            used.add(path)
            if exempt(path) or path in allowed:
                continue
            line = text.count("\n", 0, m.start()) + 1
            findings.append(f"{path}:{line}: outside text's raw value where a view may show it; show it "
                            f"through its shown forms (oneLine, lines, menuEntry, rowText, "
                            f"kit::showStoredText), or list the file with a reason in {ALLOW_FILE}")
for path, number in sorted(allowed.items()):
    if path not in used:
        findings.append(f"{ALLOW_FILE}:{number}: {path} is allowed but no longer uses {ACCESSOR}; "
                        f"take it off the list")

for f in findings:
    print(f)
if findings:
    sys.exit(1)
print("check-outside-text-raw: outside text's raw value is used only by the wire, storage and shown forms")
PY
