# shellcheck shell=bash
# Sourced by the check scripts: sets RZ_PYTHON, the interpreter they run their Python with, and
# exports it so that every check a run starts uses it as is (CTest gives the one found when the
# build was configured; one gone since is looked for again).
# A version manager's python3 is often a shim, a shell script choosing the interpreter on each
# start, and costs several times what a check does: such a script is asked once which
# interpreter it runs. The checks run it with -S (no site packages: they use the standard
# library and scripts/lib only) and -B (no bytecode left in the tree).
if [ -z "${RZ_PYTHON:-}" ] || [ ! -x "$RZ_PYTHON" ]; then
  RZ_PYTHON=$(command -v python3)
  if IFS= read -r -n 2 start <"$RZ_PYTHON" && [ "$start" = '#!' ]; then
    RZ_PYTHON=$("$RZ_PYTHON" -c 'import sys; print(sys.executable)')
  fi
  export RZ_PYTHON
fi
