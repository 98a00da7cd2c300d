"""Runs a check's Python, read from standard input, in each tree named on the command line.

One tree: the check runs there as it is, its output and exit status its own. Several (the table
tests give one per row, so that a whole table costs one interpreter): each runs with fresh
globals in its own folder, and its output is followed by a line of its own,
"\\x1e<exit status> <tree>", for the caller to tell them apart; the exit status is then 0."""
import contextlib
import io
import os
import sys
import traceback

MARK = "\x1e"


def run(code, root):
    """The check's exit status in `root`, its output printed."""
    os.chdir(root)
    try:
        exec(code, {"__name__": "__main__", "__builtins__": __builtins__})
    except SystemExit as ended:
        if ended.code is None or isinstance(ended.code, int):
            return ended.code or 0
        print(ended.code, file=sys.stderr)
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    return 0


def main():
    code = compile(sys.stdin.read(), "check", "exec")
    roots = [os.path.abspath(root) for root in sys.argv[1:]]
    if len(roots) == 1:
        sys.exit(run(code, roots[0]))
    for root in roots:
        out = io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
            status = run(code, root)
        sys.stdout.write(out.getvalue())
        sys.stdout.write(f"{MARK}{status} {root}\n")
        sys.stdout.flush()


main()
