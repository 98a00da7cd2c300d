#!/usr/bin/env bash
# check-dialog-writes.sh [root...]: fails when a dialog page starts a server write of its own.
# A page shown in a dialog route stores what was typed only through kit::showEditorUntilSaved
# (its kit::EditorSave): that keeps the page on screen, busy and not dismissable, until the
# server answers, and brings it back as the person left it when the write fails. A page that
# writes by itself can be clicked away while the write runs, and a failure then loses the typing.
# The run-time guard (kit/server_writes.h) holds the dialog for a write its input starts, but only
# on the paths a run takes; this check reads every path, and the shape at its end (an answer
# written once its dialog is gone), which no dialog is left to hold.
#
#   server writes: MailApiClient's POST/PUT/PATCH/DELETE calls, and every function or macro that
#                  calls one (through "->", by a member function's pointer as a connection or
#                  std::invoke takes it, or by the macro's name; followed from caller to caller);
#                  a name that widgets and containers also have (move, clear, update...) counts
#                  only on a receiver (or class) named as a service is (cubit, repository,
#                  holder, service...);
#   page code:     a dialog builder (a lambda or function taking an AppDialogRoute &), and every
#                  member of a class built by one or taking an AppDialogRoute & in its constructor;
#   allowed:       the body of a kit::EditorSave; and a flow whose builder takes the dismissal
#                  over (AppDialogRoute::setDismissalCheck: add an account, compose), which
#                  refuses it while its own step runs and keeps what was typed across steps.
# Also the shape before it: a dialog with a text field shown by a plain show call, whose answer
# (the variable it went into) is then given to a server write by its opener.
# Prints each offending call as "file:line: ..." and exits 1 when there is one.
set -euo pipefail
# The scripts' shared code (scripts/lib), also found by a copy of this check run elsewhere.
lib=${RZ_SCRIPTS_LIB:-"$(cd "$(dirname "$0")" && pwd)/lib"}
# shellcheck source-path=SCRIPTDIR source=lib/python.sh
source "$lib/python.sh"
# The tree to check (the repository by default), or several, as the table tests give them.
[ $# -gt 0 ] || set -- "$(dirname "$0")/.."
PYTHONPATH="$lib" "$RZ_PYTHON" -S -B "$lib/each_root.py" "$@" <<'PY'
import os, re, sys

SEEDS = {"postJson", "putJson", "patchJson", "deleteJson", "deleteRequest", "postMultipart",
         "postMultipartFile", "postFile", "postFilePart", "sendJson"}
# Names that widgets and containers have too: a write only on a receiver named as a service.
GENERIC = {"move", "clear", "setValue", "update", "remove", "insert", "close", "show", "hide", "open",
           "reset", "start", "stop", "append", "take", "select", "add", "set", "save", "load", "send",
           "submit", "accept", "reject", "done", "apply", "refresh", "reload", "create", "finish", "run",
           "setText", "setData", "write", "store", "push", "go", "replace", "toggle", "rename"}
SERVICE = re.compile(r"(cubit|repo|repository|holder|service|api|client|store|outbox|queue|gateway|bus"
                     r"|sender|manager|disconnector|controller)_?$", re.I)

# Comments, raw strings, strings and characters (u',' included; a quote after another letter or a
# digit is a digit separator), in the order the reader meets them.
LITERAL = re.compile(r"""//[^\n]*|/\*.*?(?:\*/|\Z)|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\])*"|"""
                     r"""(?:\b(?:u8|[uUL])|(?<![^\W_]))'(?:\\.|[^'\\\n])*'""", re.S)
def blank(m):
    t = m.group()
    if not t.startswith(("//", "/*", 'R"')):
        quote = t.index(t[-1])
        return t[:quote + 1] + re.sub(r"[^\n]", " ", t[quote + 1:-1]) + t[-1]
    return re.sub(r"[^\n]", " ", t)
def strip(text):
    """Comments and string literals blanked, line breaks kept (for line numbers)."""
    return LITERAL.sub(blank, text)

PAIRS = {}
BRACKET = re.compile(r"[(){}]")
def pairs(text):
    """Each opening bracket's index mapped to the index after its closing one."""
    if text not in PAIRS:
        found, stacks = {}, {"(": [], "{": []}
        closing = {")": "(", "}": "{"}
        for m in BRACKET.finditer(text):
            j, c = m.start(), m.group()
            if c in stacks:
                stacks[c].append(j)
            elif c in closing and stacks[closing[c]]:
                found[stacks[closing[c]].pop()] = j + 1
        PAIRS[text] = found
    return PAIRS[text]

def matching(text, i, open_="{", close="}"):
    """The index after the bracket closing the one at i."""
    return pairs(text).get(i, len(text))

def body_after(text, i):
    """From i (just after a parameter list), the body's span when a definition follows."""
    m = re.match(r"\s*(const\s*)?(noexcept\s*)?(override\s*)?(mutable\s*)?(->\s*[\w:<>, *&]+\s*)?"
                 r"(:[^;{}]*?)?\{", text[i:], re.S)
    if not m:
        return None
    start = i + m.end() - 1
    return start, matching(text, start)

def without_editor_saves(body):
    """The body with each kit::EditorSave lambda blanked: the one place a page's write belongs."""
    for m in reversed(list(re.finditer(r"\bEditorSave\s+\w+\s*=\s*\[", body))):
        lam = body.find("{", m.end())
        end = matching(body, lam)
        body = body[:m.start()] + re.sub(r"[^\n]", " ", body[m.start():end]) + body[end:]
    return body

sources = {}
for folder, _, files in os.walk("src"):
    for name in sorted(files):
        if name.endswith((".cpp", ".h")) and not folder.startswith(os.path.join("src", "kit")):
            path = os.path.join(folder, name)
            sources[path] = strip(open(path, encoding="utf-8").read())

definition = re.compile(r"\b(\w+)(::~?\w+)?\s*\(")
DEFINITIONS = {}
def definitions(text):
    if text not in DEFINITIONS:
        DEFINITIONS[text] = list(find_definitions(text))
    return DEFINITIONS[text]
def find_definitions(text):
    """(owner, function, body start, body end) of each function definition: a member defined
    outside its class (owner = the class) or a free function (owner = None)."""
    for m in definition.finditer(text):
        if m.group(1) in ("if", "for", "while", "switch", "catch", "return", "sizeof", "co_await"):
            continue
        close = matching(text, m.end() - 1, "(", ")")
        span = body_after(text, close)
        if span:
            owner, name = (m.group(1), m.group(2)[2:]) if m.group(2) else (None, m.group(1))
            yield owner, name, span[0], span[1]

call = re.compile(r"(\w+)\s*(?:\(\s*\))?\s*->\s*(\w+)\s*\(")
# A member function named by its pointer (&Store::save), as a connection, std::invoke or a
# stored pointer calls it; the class stands for the receiver.
member = re.compile(r"&\s*(\w+)\s*::\s*(\w+)\b")
# A macro called: its name right before "(" with no receiver; it writes when its body does.
macro = re.compile(r"^[ \t]*#[ \t]*define[ \t]+(\w+)(?:\([^)]*\))?((?:[^\n]*\\\n)*[^\n]*)", re.M)
macros = {m.group(1): m.group(2) for text in sources.values() for m in macro.finditer(text)}
macro_call = re.compile(r"(?<![\w.>:~])(" + "|".join(map(re.escape, sorted(macros))) + r")\s*\(") if macros else None
def defining(body, i):
    """Whether body[i] is the name a #define line defines."""
    return re.search(r"#[ \t]*define[ \t]+$", body[body.rfind("\n", 0, i) + 1:i]) is not None
def counted(receiver, name):
    """A call of `name` on `receiver` (or a pointer to it in that class) that may be a write:
    a name widgets and containers also have counts on a service only."""
    return name not in GENERIC or SERVICE.search(receiver)
def calls_in(body):
    """(start, where its arguments start, where they end, name) of each call that is a write
    if its name is a writer's: a call through "->" (a widely-held name only on a service), a
    member function's pointer (the rest of its statement its arguments), a macro."""
    for m in call.finditer(body):
        if counted(m.group(1), m.group(2)):
            yield m.start(), m.end(), pairs(body).get(m.end() - 1, m.end()), m.group(2)
    for m in member.finditer(body):
        if counted(m.group(1), m.group(2)):
            end = body.find(";", m.end())
            yield m.start(), m.end(), len(body) if end < 0 else end, m.group(2)
    for m in macro_call.finditer(body) if macro_call else ():
        if not defining(body, m.start()):
            yield m.start(), m.end(), pairs(body).get(m.end() - 1, m.end()), m.group(1)
def writes_in(body, writers):
    for found in calls_in(body):
        if found[3] in writers:
            yield found

# Server writes, followed from caller to caller. MailApiClient's reads call sendJson by name alone,
# which is not followed: they stay reads.
bodies = [(name, without_editor_saves(sources[p][s:e])) for p in sources
          for owner, name, s, e in definitions(sources[p]) if owner or p.split(os.sep)[1] != "features"
          or "presentation" not in p.split(os.sep)]
bodies += [(name, without_editor_saves(sources[p][s:e])) for p in sources if "presentation" in p.split(os.sep)
           for owner, name, s, e in definitions(sources[p]) if not owner]
# And the macros, a body each.
bodies += list(macros.items())
# Each body's calls that would be writes if their name were a writer's.
def callees(body):
    named = {m.group(2) for pattern in (call, member) for m in pattern.finditer(body) if counted(m.group(1), m.group(2))}
    return named | ({m.group(1) for m in macro_call.finditer(body)} if macro_call else set())
bodies = [(name, callees(body)) for name, body in bodies]
writers = set(SEEDS)
while True:
    grown = {name for name, called in bodies if name not in writers and called & writers}
    if not grown:
        break
    writers |= grown

# Page code: builder bodies, and the classes they build or that take the route.
route_param = re.compile(r"AppDialogRoute\s*&\s*\w*\s*[,)]")
spans, pages, flows = [], set(), set()
for path, text in sources.items():
    for m in re.finditer(r"\(", text):
        close = matching(text, m.start(), "(", ")")
        if not route_param.search(text[m.start():close]) or "(" in text[m.start() + 1:close].split("AppDialogRoute")[0]:
            continue
        owner = re.search(r"(\w+)::(\w+)\s*$", text[max(0, m.start() - 200):m.start()])
        if owner and owner.group(1) == owner.group(2):
            pages.add(owner.group(1))  # a constructor taking the route
        span = body_after(text, close)
        if not span:
            continue
        body = text[span[0]:span[1]]
        built = {b.group(1) for b in re.finditer(r"\bnew\s+(\w+)\s*[({]", body) if not b.group(1).startswith("Q")}
        pages |= built
        if "setDismissalCheck" in body:
            flows |= built
        spans.append((path, span[0], span[1], None))
    # A page defined in place, its constructor taking the route.
    for c in re.finditer(r"\bclass\s+(\w+)\b[^;{]*\{", text):
        end = matching(text, c.end() - 1)
        if re.search(r"\b" + c.group(1) + r"\s*\([^)]*AppDialogRoute\s*&", text[c.end():end]):
            pages.add(c.group(1))
for path, text in sources.items():
    for owner, _, s, e in definitions(text):
        if owner in pages:
            spans.append((path, s, e, owner))
    for c in re.finditer(r"\bclass\s+(\w+)\b[^;{]*\{", text):
        if c.group(1) in pages:
            spans.append((path, c.end() - 1, matching(text, c.end() - 1), c.group(1)))

found = set()
for path, start, end, owner in spans:
    if owner in flows:
        continue
    text = sources[path]
    for at, _, _, name in writes_in(without_editor_saves(text[start:end]), writers):
        line = text.count("\n", 0, start + at) + 1
        found.add((path, line, f"{path}:{line}: a dialog page starts the server write {name}() "
                               f"itself; store what it closes with through kit::showEditorUntilSaved"))
# The old shape: a dialog where something is typed closes with it, and its opener writes it.
# A failed write then finds the dialog gone and what was typed with it. An asker is a function
# (or a builder's caller) showing a dialog with a text field through a plain show call; a
# write fed with the variable its answer went into is an offence. A choice among fixed entries
# (a snooze moment, a folder) types nothing and is left alone, as is a dialog only confirming.
SHOWS = re.compile(r"\b(showAppDialog|showAppDialogAtTop|showBottomSheet)\s*\(")
TYPED = re.compile(r"\bnew\s+(QLineEdit|QPlainTextEdit|QTextEdit)\b")
askers, defs = set(), []
for path, text in sources.items():
    for owner, name, s, e in definitions(text):
        body = text[s:e]
        defs.append((path, s, e))
        if SHOWS.search(body) and TYPED.search(body):
            askers.add(name)
answer = re.compile(r"\b(\w+)\s*=\s*co_await\s+(?:\w*(?:->|\.|::))*(\w+)\s*\(")
for path, s, e in defs:
    text = sources[path]
    body = without_editor_saves(text[s:e])
    for a in answer.finditer(body):
        if a.group(2) not in askers and not (SHOWS.match(a.group(2) + "(") and TYPED.search(body)):
            continue
        # The answer and the copies made of it (const QString typed = *password;).
        names = {a.group(1)}
        while True:
            copies = {c.group(1) for c in re.finditer(r"\b(\w+)\s*=\s*\*?\s*(\w+)\b\s*[;,)]", body[a.end():])
                      if c.group(2) in names} - names
            if not copies:
                break
            names |= copies
        fed = re.compile(r"\b(" + "|".join(map(re.escape, names)) + r")\b")
        rest = body[a.end():]
        for _, args_start, args_end, name in writes_in(rest, writers):
            if fed.search(rest[args_start:args_end]):
                line = text.count("\n", 0, s + a.end() + args_start) + 1
                found.add((path, line, f"{path}:{line}: what the dialog {a.group(2)}() closed with goes to the "
                                       f"server write {name}() after the dialog is gone; store it "
                                       f"through kit::showEditorUntilSaved"))

for _, _, message in sorted(found):
    print(message)
if found:
    sys.exit(1)
print("check-dialog-writes: no dialog page writes to the server outside kit::showEditorUntilSaved")
PY
