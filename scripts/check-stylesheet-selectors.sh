#!/usr/bin/env bash
# check-stylesheet-selectors.sh [root...]: fails when a style sheet in src/ takes a selector made at
# run time. A style sheet is code: a value placed where a selector goes ("#%1 {", "#" + id,
# name + " {") can close the rule and add its own, and an object name made from data
# ("settingsAccountDrift-" + id) is such a value as soon as it is written into a sheet. So in
# every setStyleSheet(...) argument, with the sheet variables and lambdas it is built from
# followed within the same file, what std::move and the like pass on, and the sheets the
# functions it calls return (a function of src/ returning a string, followed by name into
# whichever file defines it, its parameters taken as run-time values):
#   - no run-time value ("%N" of arg(), or a concatenated expression) outside a rule's braces;
#   - no "#" directly before a run-time value;
#   - no objectName() at all.
# Values inside the braces (colours from the palette or the theme, sizes) stay allowed. Read as
# text: a compiler matcher sees calls, not where a value lands in the sheet (inside a rule's braces
# or before one), and parsing a file with its headers costs it seconds where this reads the tree
# in about one.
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

MARK = "\0"  # a value known only at run time
WRAPPERS = {"QStringLiteral", "QLatin1String", "QLatin1StringView", "QString", "QLatin1Char", "QChar",
            "fromLatin1", "fromUtf8", "QStringView", "u"}
# Calls that hand on their argument as it is.
PASSING = {"move", "as_const", "qAsConst", "forward"}
# A function definition returning a string: "QString name(" or "QString Class::name(".
DEFINITION = re.compile(r"\b(?:QString|QLatin1String|QLatin1StringView|QStringView|QByteArray|auto)\b\s*[&*]?\s*"
                        r"(?:\w+::)*(\w+)\s*\(")

RAW = re.compile(r'(u8|u|U|L)?R"([^(\s]*)\(')
PREFIXED = re.compile(r'(u8|u|U|L)["\']')
IDENT = re.compile(r"[A-Za-z_]\w*")
NUMBER = re.compile(r"[0-9][\w.']*")

def lex(text):
    """Tokens (kind, text, offset): 'str' for string and char literals (their content), 'id',
    'num', 'op' for the rest; comments dropped."""
    tokens, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
        elif c.isspace():
            i += 1
        elif RAW.match(text, i):
            m = RAW.match(text, i)
            end = text.find(")" + m.group(2) + '"', m.end())
            end = n if end < 0 else end
            tokens.append(("str", text[m.end():end], i))
            i = end + len(m.group(2)) + 2
        elif c in "\"'" or PREFIXED.match(text, i):
            start = i
            while text[i] not in "\"'":
                i += 1
            quote, i = text[i], i + 1
            body = []
            while i < n and text[i] != quote:
                if text[i] == "\\" and i + 1 < n:
                    body.append(text[i:i + 2])
                    i += 2
                else:
                    body.append(text[i])
                    i += 1
            tokens.append(("str", "".join(body), start))
            i += 1
        elif c.isalpha() or c == "_":
            m = IDENT.match(text, i)
            tokens.append(("id", m.group(), i))
            i = m.end()
        elif c.isdigit():
            m = NUMBER.match(text, i)
            tokens.append(("num", m.group(), i))
            i = m.end()
        else:
            two = text[i:i + 2]
            op = two if two in ("->", "::", "==", "!=", "+=", "&&", "||", "<=", ">=") else c
            tokens.append(("op", op, i))
            i += len(op)
    return tokens

def closing(tokens, i):
    """Index of the bracket closing the one at i."""
    depth = 0
    for j in range(i, len(tokens)):
        if tokens[j][0] == "op" and tokens[j][1] in "([{":
            depth += 1
        elif tokens[j][0] == "op" and tokens[j][1] in ")]}":
            depth -= 1
            if depth == 0:
                return j
    return len(tokens) - 1

def closing_open(tokens, j):
    """Index of the bracket opening the one closing at j."""
    depth = 0
    for i in range(j, -1, -1):
        if tokens[i][0] == "op" and tokens[i][1] in ")]}":
            depth += 1
        elif tokens[i][0] == "op" and tokens[i][1] in "([{":
            depth -= 1
            if depth == 0:
                return i
    return 0

def statement_end(tokens, i):
    depth = 0
    for j in range(i, len(tokens)):
        kind, t, _ = tokens[j]
        if kind == "op" and t in "([{":
            depth += 1
        elif kind == "op" and t in ")]}":
            depth -= 1
            if depth < 0:
                return j
        elif kind == "op" and t in ";," and depth == 0:
            return j
    return len(tokens)

class File:
    def __init__(self, path):
        self.path = path
        self.text = open(path, encoding="utf-8").read()
        self.tokens = lex(self.text)
        # name -> token ranges of what it is given ("name = ...", "name += ...", "name[] = ...")
        self.assigned = {}
        t = self.tokens
        for k in range(len(t) - 1):
            if t[k][0] != "id":
                continue
            j = k + 1
            if j + 1 < len(t) and t[j][1] == "[" and t[j + 1][1] == "]":
                j += 2
            if j < len(t) and t[j][0] == "op" and t[j][1] in ("=", "+="):
                if k > 0 and t[k - 1][1] in (".", "->"):
                    continue
                self.assigned.setdefault(t[k][1], []).append((j + 1, statement_end(t, j + 1)))

    def line(self, offset):
        return self.text.count("\n", 0, offset) + 1

    def report(self, offset, why):
        found.append(f"{self.path}:{self.line(offset)}: {why}")

    def returns(self, name):
        """Token ranges of what the definitions of function `name` in this file return."""
        t, ranges = self.tokens, []
        for k in range(len(t) - 1):
            if t[k][0] != "id" or t[k][1] != name or t[k + 1][1] != "(":
                continue
            if k > 0 and t[k - 1][1] in (".", "->"):
                continue  # a call, not the definition
            j = closing(t, k + 1) + 1
            while j < len(t) and (t[j][1] in ("const", "noexcept", "override", "final", "&")):
                j += 1
            if j >= len(t) or t[j][1] != "{":
                continue
            body_end = closing(t, j)
            for r in range(j + 1, body_end):
                if t[r][0] == "id" and t[r][1] in ("return", "co_return"):
                    ranges.append((r + 1, statement_end(t, r + 1)))
        return ranges

    def lambda_returns(self, start, end):
        """Token ranges of what a lambda written from `start` returns; none when the expression
        there is no lambda."""
        t = self.tokens
        if start >= end or t[start][1] != "[":
            return []
        j = closing(t, start) + 1
        while j < end and t[j][1] != "{":
            j = closing(t, j) + 1 if t[j][1] == "(" else j + 1
        if j >= end:
            return []
        return [(r + 1, statement_end(t, r + 1)) for r in range(j + 1, closing(t, j))
                if t[r][0] == "id" and t[r][1] in ("return", "co_return")]

    def template(self, start, end, seen):
        """The sheet an expression makes, MARK for each run-time value; None when it is one
        value only (a whole sheet made elsewhere, such as the theme's)."""
        t, out, k = self.tokens, [], start
        # "condition ? a : b" makes a or b: the condition is no part of the sheet.
        depth = 0
        for q in range(start, end):
            if t[q][0] == "op" and t[q][1] in "([{":
                depth += 1
            elif t[q][0] == "op" and t[q][1] in ")]}":
                depth -= 1
            elif t[q][0] == "op" and t[q][1] == "?" and depth == 0:
                k = q + 1
                break
        while k < end:
            kind, text, offset = t[k]
            if kind == "str":
                out.append(re.sub(r"%\d+", MARK, text))
                k += 1
            elif kind == "id" and text in WRAPPERS:
                k += 1  # its parenthesis follows
            elif kind == "id":
                # A value: a chain of members and calls, or a sheet variable of this file.
                j, chain = k, [text]
                while True:
                    if j + 1 < end and t[j + 1][1] == "(":
                        self.template(j + 2, closing(t, j + 1), seen)  # object names inside
                        j = closing(t, j + 1)
                        chain.append("()")
                    elif j + 2 < end and t[j + 1][1] in (".", "->", "::") and t[j + 2][0] == "id":
                        chain.append(t[j + 2][1])
                        j += 2
                    else:
                        break
                names = [c for c in chain if c != "()"]
                if "objectName" in names:
                    self.report(offset, "an object name in a style sheet")
                if names[-1] in WRAPPERS and chain[-1] == "()":
                    out.append(self.template(closing_open(t, j) + 1, j, seen) or "")
                elif names[-1] == "styleSheet":
                    pass  # the sheet already set: checked where it was set
                elif names[-1] in PASSING and chain[-1] == "()":
                    out.append(self.template(closing_open(t, j) + 1, j, seen) or MARK)
                elif chain == [text, "()"] and text in self.assigned and text not in seen:
                    # A lambda of this file called: the sheets it returns.
                    made = [self.template(r, e, seen | {text})
                            for a, b in self.assigned[text] for r, e in self.lambda_returns(a, b)]
                    out.append("".join(m if m is not None else MARK for m in made) or MARK)
                elif chain[-1] == "()" and names[-1] in HELPERS and names[-1] + "()" not in seen \
                        and names[-1] not in ("arg", "replace"):
                    made = [source(path).template(a, b, seen | {names[-1] + "()"})
                            for path in HELPERS[names[-1]] for a, b in source(path).returns(names[-1])]
                    out.append("".join(m if m is not None else MARK for m in made) or MARK)
                elif chain == [text] and text in self.assigned and text not in seen:
                    for a, b in self.assigned[text]:
                        out.append(self.template(a, b, seen | {text}) or MARK)
                elif names[-1] in ("arg", "replace") or (len(names) > 1 and names[-2] in WRAPPERS):
                    out.append("")  # a method of a literal before it, or a wrapped literal
                else:
                    out.append(MARK)
                k = j + 1
            elif kind == "op" and text == "(":
                out.append(self.template(k + 1, closing(t, k), seen) or "")
                k = closing(t, k) + 1
            elif kind == "op" and text == "." and k + 1 < end and t[k + 1][0] == "id":
                # A method of the operand before it (arg, replace, ...): its arguments are the
                # values of that operand's placeholders, looked at only for object names.
                k += 2
                if k < end and t[k][1] == "(":
                    self.template(k + 1, closing(t, k), seen)
                    k = closing(t, k) + 1
            else:
                k += 1
        sheet = "".join(out)
        return None if sheet and not sheet.strip(MARK) else sheet

    def check_sheet(self, offset, sheet):
        if sheet is None:
            return
        if re.search("#" + MARK, sheet):
            self.report(offset, "a selector made at run time (\"#\" and a value)")
            return
        if "{" not in sheet:
            return  # declarations of the widget itself: values only
        depth = 0
        for c in sheet:
            if c == "{":
                depth += 1
            elif c == "}":
                depth = max(0, depth - 1)
            elif c == MARK and depth == 0:
                self.report(offset, "a selector made at run time (a value outside a rule's braces)")
                return

    def run(self):
        t = self.tokens
        for k, (kind, text, offset) in enumerate(t):
            if kind == "id" and text == "setStyleSheet" and k + 1 < len(t) and t[k + 1][1] == "(":
                end = closing(t, k + 1)
                self.check_sheet(offset, self.template(k + 2, end, frozenset()))

found = []
texts, files = {}, {}
for folder, _, names in os.walk("src"):
    for name in sorted(names):
        if name.endswith((".cpp", ".h")):
            path = os.path.join(folder, name)
            texts[path] = open(path, encoding="utf-8").read()
# Function name -> the files defining a function of that name that returns a string; a file is
# read into tokens only when a sheet reaches one of its functions.
HELPERS = {}
for path, text in texts.items():
    for m in DEFINITION.finditer(text):
        HELPERS.setdefault(m.group(1), set()).add(path)
def source(path):
    if path not in files:
        files[path] = File(path)
    return files[path]
for path, text in sorted(texts.items()):
    if "setStyleSheet" in text:
        source(path).run()
def place(finding):
    path, line, _ = finding.split(":", 2)
    return path, int(line)
for f in sorted(set(found), key=place):
    print(f)
if not found:
    print("check-stylesheet-selectors: no style sheet takes a selector made at run time")
sys.exit(1 if found else 0)
PY
