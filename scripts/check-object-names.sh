#!/usr/bin/env bash
# check-object-names.sh [root]: fails on an object name made from a run-time value. An object
# name is what style sheet selectors and widget finders read; a value from the server (an id, a
# name, an address) in it could match or break a selector and makes names nobody can list. A
# widget that stands for one of the server's things gets a fixed name and a property through
# kit::setKeyedName (kit/keyed_name.h). So the argument of setObjectName( may be:
#   - literals (QStringLiteral("x"), QLatin1String("x"), "x", QLatin1Char('-'), QString(), {})
#     and known fixed keys, alone or joined by + or %: a variable or member named key, ...Key,
#     keys.x, name, name_, objectName, fixedName, cle or a kConstant; a call to objectName(),
#     to ...Key(...) or ...KeyOf(...), or to a ...Name/nameOf/name function of one plain argument (an enum's
#     name); QString::fromLatin1 of a variable, member or table entry (a char array of ours:
#     server text arrives as QString);
#   - either branch of a ?: being such a value;
# and the fixed name given to kit::setKeyedName is a literal or a known fixed key the same way.
# Anything else (a joined id, .arg(), QString::number, a plain run-time value) is a finding,
# unless scripts/object-names-allowed.txt lists it as "path | argument | reason", the argument
# as written with its white space collapsed; the list is for values of our own (indices, our
# palette, our own tables) and says why. kit/keyed_name.h itself sets the name it is given.
# A list line without a reason, or one no call matches
# any more, is a finding too. Comments and string literals are not calls.
# Prints each finding as "file:line: ..." and exits 1 when there is one.
set -euo pipefail
# The scripts' shared Python (scripts/lib), also found by a copy of this check run elsewhere.
lib=${RZ_SCRIPTS_LIB:-"$(cd "$(dirname "$0")" && pwd)/lib"}
root=${1:-"$(dirname "$0")/.."}
cd "$root"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$lib" python3 - <<'PY'
import os, re, sys
from cpp_text import code_only

ALLOW_FILE = os.path.join("scripts", "object-names-allowed.txt")
HELPER = os.path.join("src", "kit", "keyed_name.h")  # sets the fixed name it is given

def split_top(expr, seps):
    """expr (strings blanked) cut at the top-level separators; returns (start, end) spans."""
    spans, depth, start, i = [], 0, 0, 0
    while i < len(expr):
        c = expr[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif depth == 0 and c in seps and not expr.startswith("::", i) and not (i > 0 and expr[i - 1] == ":"):
            spans.append((start, i)); start = i + 1
        i += 1
    spans.append((start, len(expr)))
    return spans

LITERAL = re.compile(r'''(?:(?:QStringLiteral|QLatin1String|QLatin1StringView|QLatin1Char|QChar|QStringView)\(\s*(?:"[^"]*"|'[^']*')\s*\)|u?"[^"]*"(?:_s|_L1)?|QString\(\)|\{\})''')
CHAIN = re.compile(r"[A-Za-z_][\w:]*(?:(?:\.|->)\w+|\[[^\]]*\])*")
KEYISH_PART = re.compile(r"\w*[Kk]eys?_?")
KEYISH_LAST = {"name", "name_", "objectName", "fixedName", "cle"}
CONSTANT = re.compile(r"k[A-Z]\w*")
CALL = re.compile(r"(?:[\w:]+(?:\.|->))*([\w:]+)\((.*)\)", re.S)

def idents(chain):
    return re.findall(r"[A-Za-z_]\w*", re.sub(r"\[[^\]]*\]", "", chain))

def known_key(op):
    """op: one operand, strings blanked."""
    if LITERAL.fullmatch(op):
        return True
    m = re.fullmatch(r"QString::fromLatin1\((.*)\)", op, re.S)
    if m and CHAIN.fullmatch(m.group(1).strip()):
        return True
    if CHAIN.fullmatch(op):
        parts = idents(op)
        last = parts[-1].split("::")[-1] if parts else ""
        return (last in KEYISH_LAST or CONSTANT.fullmatch(last) is not None
                or any(KEYISH_PART.fullmatch(p) for p in parts))
    m = CALL.fullmatch(op)
    if m:
        callee = m.group(1).split("::")[-1]
        args = m.group(2).strip()
        if callee == "objectName" and not args:
            return True
        if re.fullmatch(r"\w*[Kk]ey(?:Of)?", callee) and "(" not in args:
            return True
        if re.fullmatch(r"\w*Name|nameOf|name", callee) and re.fullmatch(r"[A-Za-z_]\w*", args):
            return True
    return False

def fixed(expr):
    """Whether the argument (strings blanked, trimmed) is made of literals and known keys."""
    expr = expr.strip()
    while expr.startswith("(") and argument_span(expr, 0)[1] == len(expr) - 1:
        expr = expr[1:-1].strip()
    if re.search(r"\.arg\(|QString::number\(|asprintf\(", expr):
        return False
    question = split_top(expr, "?")
    if len(question) == 2:
        rest = expr[question[1][0]:]
        branches = split_top(rest, ":")
        if len(branches) == 2:
            return all(fixed(rest[a:b]) for a, b in branches)
        return False
    return all(known_key(expr[a:b].strip()) for a, b in split_top(expr, "+%"))

def argument_span(code, open_paren):
    depth, i = 0, open_paren
    while i < len(code):
        if code[i] == "(":
            depth += 1
        elif code[i] == ")":
            depth -= 1
            if depth == 0:
                return open_paren + 1, i
        i += 1
    return open_paren + 1, len(code)

findings = []
allowed = {}
if os.path.exists(ALLOW_FILE):
    for number, line in enumerate(open(ALLOW_FILE, encoding="utf-8"), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        fields = [f.strip() for f in line.split(" | ")]
        if len(fields) < 3 or not fields[2]:
            findings.append(f"{ALLOW_FILE}:{number}: an entry needs \"path | argument | reason\"")
            continue
        allowed[(os.path.normpath(fields[0]), " ".join(fields[1].split()))] = number

used = set()
call = re.compile(r"\b(setObjectName|setKeyedName)\s*\(")
for folder, _, files in os.walk("src"):
    for name in sorted(files):
        if not name.endswith((".cpp", ".h")):
            continue
        path = os.path.join(folder, name)
        if path == HELPER:
            continue
        text = open(path, encoding="utf-8").read()
        code = code_only(text)
        for m in call.finditer(code):
            start, end = argument_span(code, m.end() - 1)
            if m.group(1) == "setKeyedName":
                spans = split_top(code[start:end], ",")
                if len(spans) < 4:
                    continue  # the declaration or a call split oddly: the compiler checks it
                a, b = spans[1]
                start, end = start + a, start + b
            argument_code = code[start:end]
            if fixed(argument_code):
                continue
            written = " ".join(text[start:end].split())
            key = (path, written)
            if key in allowed:
                used.add(key)
                continue
            line = code.count("\n", 0, m.start()) + 1
            what = "fixed name" if m.group(1) == "setKeyedName" else "object name"
            findings.append(f"{path}:{line}: {what} made from a run-time value ({written}); give a fixed "
                            f"name and put the value in a property (kit::setKeyedName), or list it with "
                            f"a reason in {ALLOW_FILE} when the value is our own")
for key, number in sorted(allowed.items(), key=lambda kv: kv[1]):
    if key not in used:
        findings.append(f"{ALLOW_FILE}:{number}: {key[0]} | {key[1]} is allowed but no call makes that "
                        f"name any more; take it off the list")

for f in findings:
    print(f)
if findings:
    sys.exit(1)
print("check-object-names: every object name is fixed or made from our own values")
PY
