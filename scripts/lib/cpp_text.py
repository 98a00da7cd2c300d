"""What the check scripts share when they read C++ source as text."""
import re


def code_only(text):
    """Comments and string literals blanked (same length, quotes kept), line breaks kept (for
    line numbers and offsets)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i)); i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j])); i = j
        elif re.match(r'(u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 24]) and (i == 0 or not text[i - 1].isalnum()):
            m = re.match(r'(u8|u|U|L)?R"([^(\s]*)\(', text[i:])
            end = text.find(")" + m.group(2) + '"', i + m.end())
            end = n if end < 0 else end + len(m.group(2)) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end])); i = end
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + re.sub(r"[^\n]", " ", text[i + 1:j]) + c); i = j + 1
        else:
            out.append(c); i += 1
    return "".join(out)
