#!/usr/bin/env bash
# check-layers.sh [root]: fails when a source file includes from a layer above its own.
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
root=${1:-"$(dirname "$0")/.."}
cd "$root"

# Each include as the compiler finds it, "file<TAB>line<TAB>target<TAB>as written": the target is
# the path under src/ (or from localsuite/), whichever way the include spells it. A quoted name
# is looked for beside the file first ("../../features/b/x.h" included), then, as every angled
# name, in src/, which the build puts on the include path (a Qt or generated header found in
# neither keeps its name, which names no layer).
includes() {
  PYTHONPATH="$lib" "$RZ_PYTHON" -S -B - <<'PY'
import os, re
directive = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.M)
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
                line = text.count("\n", 0, m.start()) + 1
                print(f"{path}\t{line}\t{target}\t{written}")
PY
}

includes | awk -F '\t' '
    BEGIN {
      rank["kit"] = 0; rank["l10n"] = 0
      rank["platform_adapter"] = 1; rank["auth_session"] = 1
      rank["core"] = 2; rank["features"] = 3; rank["app"] = 4
      step["domain"] = 0; step["data"] = 1; step["application"] = 2; step["presentation"] = 3
      bad = 0
    }
    {
      file = $1; line = $2; target = $3
      split(file, f, "/"); split(target, t, "/")
      if (!(t[1] in rank) && t[1] != "localsuite")
        next  # a file of the same folder, a generated header or a Qt header
      why = ""
      if (f[1] == "localsuite") {
        if (t[1] != "kit" && t[1] != "localsuite")
          why = "localsuite uses kit only"
      } else if (t[1] == "localsuite") {
        why = "the client never uses localsuite"
      } else if (rank[t[1]] > rank[f[2]]) {
        why = f[2] " may not use " t[1]
      } else if (f[2] == "features" && t[1] == "features" && f[3] == t[2] \
                 && (f[4] in step) && (t[3] in step) && step[t[3]] > step[f[4]]) {
        why = "in features/" f[3] ", " f[4] " may not use " t[3]
      }
      if (why != "") {
        printf "%s:%s: #include \"%s\" (%s)\n", file, line, $4, why
        bad = 1
      }
      if (f[1] == "src" && f[2] == "features" && t[1] == "features" && f[3] != t[2] && t[2] != "") {
        edge = f[3] SUBSEP t[2]
        if (!(edge in via)) {
          via[edge] = file ":" line ": #include \"" $4 "\""
          uses[f[3]] = uses[f[3]] " " t[2]
        }
        feature[f[3]] = 1; feature[t[2]] = 1
      }
    }
    # Depth-first walk of the features; a feature met again while still on the path closes a
    # loop, which is printed once, from the feature where it was first entered.
    function visit(a,    n, next_, i, b) {
      state[a] = 1
      path[++depth] = a
      n = split(uses[a], next_, " ")
      for (i = 1; i <= n; i++) {
        b = next_[i]
        if (state[b] == 1)
          report(b)
        else if (state[b] == 0)
          visit(b)
      }
      depth--
      state[a] = 2
    }
    function report(b,    i, from, loop) {
      for (from = depth; path[from] != b; from--)
        ;
      loop = b
      for (i = from + 1; i <= depth; i++)
        loop = loop " -> " path[i]
      printf "features loop: %s -> %s\n", loop, b
      for (i = from; i <= depth; i++)
        printf "  %s\n", via[path[i] SUBSEP (i < depth ? path[i + 1] : b)]
      bad = 1
    }
    END {
      depth = 0
      for (a in feature)
        sorted[++count] = a
      # A fixed order, so the same tree always names the same loop.
      for (i = 2; i <= count; i++)
        for (j = i; j > 1 && sorted[j - 1] > sorted[j]; j--) {
          swap = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = swap
        }
      for (i = 1; i <= count; i++)
        if (state[sorted[i]] == 0)
          visit(sorted[i])
      exit bad
    }
  ' && echo "check-layers: no include points up a layer, no loop between features"
