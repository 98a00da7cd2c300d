#!/usr/bin/env bash
# check-layers.sh [root]: fails when a source file includes from a layer above its own.
#   src:        kit, l10n < platform_adapter, auth_session < core < features < app
#               and, inside one feature, domain < data < application < presentation
#   localsuite: its own files and kit only
# Prints each offending include as "file:line: ..." and exits 1 when there is one.
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

includes() {
  find src localsuite -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z \
    | xargs -0 grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' || true
}

includes | awk '
    BEGIN {
      rank["kit"] = 0; rank["l10n"] = 0
      rank["platform_adapter"] = 1; rank["auth_session"] = 1
      rank["core"] = 2; rank["features"] = 3; rank["app"] = 4
      step["domain"] = 0; step["data"] = 1; step["application"] = 2; step["presentation"] = 3
      bad = 0
    }
    {
      # grep gives "file:line:text"; the file names hold no colon.
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      line = rest; sub(/:.*/, "", line)
      target = rest; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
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
        printf "%s:%s: #include \"%s\" (%s)\n", file, line, target, why
        bad = 1
      }
    }
    END { exit bad }
  ' && echo "check-layers: no include points up a layer"
