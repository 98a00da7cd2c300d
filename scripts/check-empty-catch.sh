#!/usr/bin/env bash
# check-empty-catch.sh [root...]: fails when a catch in src/ or localsuite/, whatever it catches,
# has a body that does nothing and says nothing. A failure caught there vanishes without a trace:
# the body logs the cause, says it to the person, or holds a comment saying why it may be ignored
# (a body of only such a comment passes).
#   does nothing: no statement but empty ones (";", "{}"), values cast to void or left unused
#                 ("(void)0;", "static_cast<void>(e);", "Q_UNUSED(e);"), bare literals and a
#                 return without a value ("return;", "co_return;": the caller learns nothing);
#   says nothing: no comment with a word in it ("/**/", "//" and "/* - */" say nothing).
# Read token by token, comments and literals apart, so that no spacing or line break hides a body
# and no "catch" written in a string or a comment counts. The compiler's own empty-catch lint
# counts only bodies without a statement ("{ ; }" and "{ (void)0; }" pass it) and refuses a body
# of only a comment, which is how this code says why a failure may be ignored.
# Prints each one as "file:line: ..." and exits 1 when there is one.
set -euo pipefail
# The scripts' shared code (scripts/lib), also found by a copy of this check run elsewhere.
lib=${RZ_SCRIPTS_LIB:-"$(cd "$(dirname "$0")" && pwd)/lib"}
# shellcheck source-path=SCRIPTDIR source=lib/python.sh
source "$lib/python.sh"
# The tree to check (the repository by default), or several, as the table tests give them.
[ $# -gt 0 ] || set -- "$(dirname "$0")/.."
PYTHONPATH="$lib" "$RZ_PYTHON" -S -B "$lib/each_root.py" "$@" <<'PY'
import os, re, sys

RAW = re.compile(r'(u8|u|U|L)?R"([^(\s]*)\(')
PREFIXED = re.compile(r'(u8|u|U|L)["\']')
WORD = re.compile(r"[^\W\d_]{2,}")

def lex(text):
    """Tokens (kind, text, offset): 'comment', 'str' (string and character literals), 'pp' (a
    preprocessor line), 'id', 'num' and 'op'."""
    tokens, i, n = [], 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line_start = True
            i += 1
            continue
        if c.isspace():
            i += 1
            continue
        start = i
        if line_start and c == "#":
            j = i
            while True:
                j = text.find("\n", j)
                if j < 0 or text[j - 1] != "\\":
                    break
                j += 1
            j = n if j < 0 else j
            tokens.append(("pp", text[i:j], start))
            i = j
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            tokens.append(("comment", text[i + 2:j], start))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j
            tokens.append(("comment", text[i + 2:j], start))
            i = j + 2
        elif RAW.match(text, i):
            m = RAW.match(text, i)
            end = text.find(")" + m.group(2) + '"', m.end())
            end = n if end < 0 else end
            tokens.append(("str", text[m.end():end], start))
            i = end + len(m.group(2)) + 2
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()) or PREFIXED.match(text, i):
            while text[i] not in "\"'":
                i += 1
            quote, i = text[i], i + 1
            while i < n and text[i] != quote and text[i] != "\n":
                i += 2 if text[i] == "\\" else 1
            tokens.append(("str", text[start:i + 1], start))
            i += 1
        elif c.isalpha() or c == "_":
            m = re.compile(r"\w+").match(text, i)
            tokens.append(("id", m.group(), start))
            i = m.end()
        elif c.isdigit():
            m = re.compile(r"[\w.']+").match(text, i)
            tokens.append(("num", m.group(), start))
            i = m.end()
        else:
            two = text[i:i + 2]
            op = two if two in ("::", "->") else c
            tokens.append(("op", op, start))
            i += len(op)
        line_start = False
    return tokens

def closing(code, i):
    """Index of the bracket closing the one at code[i] (code: tokens without comments)."""
    depth = 0
    for j in range(i, len(code)):
        if code[j][0] == "op" and code[j][1] in "([{":
            depth += 1
        elif code[j][0] == "op" and code[j][1] in ")]}":
            depth -= 1
            if depth == 0:
                return j
    return len(code) - 1

LITERALS = {"str", "num"}
# Statements of one word that do something.
KEYWORDS = {"return", "co_return", "throw", "break", "continue", "co_yield", "co_await", "goto"}

def does_nothing(statement):
    """A statement (its tokens, ';' excluded) that has no effect: empty, a literal, a name, or
    such a value cast to void or handed to Q_UNUSED."""
    s = [t for _, t, _ in statement]
    kinds = [k for k, _, _ in statement]
    if not s:
        return True
    def value(first):
        rest = statement[first:]
        return len(rest) == 1 and (rest[0][0] in LITERALS or rest[0][0] == "id" and rest[0][1] not in KEYWORDS)
    if value(0):
        return True
    if s in (["return"], ["co_return"]):
        return True  # leaves as if the work had been done
    if s[:3] == ["(", "void", ")"] and value(3):
        return True
    if len(s) >= 3 and s[0] in ("Q_UNUSED", "void") and s[1] == "(" and s[-1] == ")" and len(s) == 4 \
            and (kinds[2] in LITERALS or kinds[2] == "id"):
        return True
    if s[:4] == ["static_cast", "<", "void", ">"] and s[4] == "(" and s[-1] == ")" and len(s) == 7 \
            and (kinds[5] in LITERALS or kinds[5] == "id"):
        return True
    return False

def empty_body(code, open_, close):
    """True when every statement between the braces does nothing."""
    k = open_ + 1
    while k < close:
        if code[k][1] == "{" and code[k][0] == "op":
            end = closing(code, k)
            if not empty_body(code, k, end):
                return False
            k = end + 1
            continue
        end = k
        while end < close and not (code[end][0] == "op" and code[end][1] in ";{"):
            if code[end][0] == "op" and code[end][1] in "([":
                end = closing(code, end)
            end += 1
        if end < close and code[end][1] == "{":
            return False  # a statement with a block of its own (if, for, a lambda...)
        if not does_nothing(code[k:end]):
            return False
        k = end + 1
    return True

found = []
for top in ("src", "localsuite"):
    for folder, _, files in os.walk(top):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            text = open(path, encoding="utf-8").read()
            if "catch" not in text:
                continue
            tokens = lex(text)
            # A directive inside a body (#ifdef ... #endif) is left aside with the comments; what
            # it keeps or drops is code and counts.
            code = [t for t in tokens if t[0] not in ("comment", "pp")]
            for k, (kind, word, offset) in enumerate(code):
                if kind != "id" or word != "catch" or k + 1 >= len(code) or code[k + 1][1] != "(":
                    continue
                after = closing(code, k + 1) + 1
                if after >= len(code) or code[after][1] != "{":
                    continue
                end = closing(code, after)
                if not empty_body(code, after, end):
                    continue
                first, last = code[after][2], code[end][2]
                said = any(t[0] == "comment" and first < t[2] < last and WORD.search(t[1]) for t in tokens)
                if not said:
                    line = text.count("\n", 0, offset) + 1
                    found.append(f"{path}:{line}: a catch that does nothing and says nothing: log the cause, "
                                 f"show it, or say in a comment why it may be ignored")
for f in sorted(found):
    print(f)
if found:
    sys.exit(1)
print("check-empty-catch: every catch logs, shows or explains")
PY
