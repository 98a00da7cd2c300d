"""What the check scripts share when they read C++ source as text."""
import re

# Where a comment or a literal may start; the code between is copied as it is, in one piece.
START = re.compile(r"//|/\*|[\"']")
# A raw string's delimiter and opening parenthesis, after R".
RAW_OPENING = re.compile(r'([^()\\\s]{0,16})\(')
# A literal's content up to its closing quote or its line's end.
CONTENT = {'"': re.compile(r'(?:\\.|[^"\\\n])*'), "'": re.compile(r"(?:\\.|[^'\\\n])*")}
CHAR_PREFIXES = ("u8", "u", "U", "L")
RAW_PREFIXES = ("u8R", "uR", "UR", "LR", "R")


def _word(c):
    return c.isalnum() or c == "_"


def _prefix(text, i, prefixes):
    """The prefix among `prefixes` written just before text[i], standing alone (no name or
    number going on before it), or None."""
    for p in prefixes:
        start = i - len(p)
        if start >= 0 and text.startswith(p, start) and (start == 0 or not _word(text[start - 1])):
            return p
    return None


def _blank(piece):
    return re.sub(r"[^\n]", " ", piece)


def code_only(text):
    """Comments and string and character literals blanked (same length, line breaks kept, for
    line numbers and offsets). A string's or character's quotes and prefix stay; a raw string
    is blanked whole, its prefix included."""
    out, pos, n = [], 0, len(text)
    while True:
        m = START.search(text, pos)
        if not m:
            out.append(text[pos:])
            return "".join(out)
        i, token = m.start(), m.group()
        if token == "//":
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(text[pos:i] + " " * (j - i))
            pos = j
            continue
        if token == "/*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(text[pos:i] + _blank(text[i:j]))
            pos = j
            continue
        raw = _prefix(text, i, RAW_PREFIXES) if token == '"' else None
        opening = RAW_OPENING.match(text, i + 1) if raw else None
        if opening:
            close = ")" + opening.group(1) + '"'
            end = text.find(close, opening.end())
            end = n if end < 0 else end + len(close)
            start = i - len(raw)
            out.append(text[pos:start] + _blank(text[start:end]))
            pos = end
            continue
        # A single quote after a name or a number, unless it is a literal's prefix, is a digit
        # separator (1'000) and no literal's start.
        if token == "'" and i > 0 and _word(text[i - 1]) and not _prefix(text, i, CHAR_PREFIXES):
            out.append(text[pos:i + 1])
            pos = i + 1
            continue
        j = CONTENT[token].match(text, i + 1).end()
        # An unclosed literal ends at its line's end, the line break kept.
        closed = j < n and text[j] == token
        out.append(text[pos:i + 1] + " " * (j - i - 1) + (token if closed else ""))
        pos = j + 1 if closed else j
