"""Sum up one run of scripts/test.sh from the sessions' results (build/results/*.json).

Prints a line per session and ends with the single line "N passed, N failed"
over all of them. A session that broke off without a failing test (set-up,
build, crash, timeout, no tests, a sanitizer report) counts as one failure,
and so does a run in which nothing was tested. Exits 1 when anything failed.

    python scripts/summary.py RESULTS_DIR NOX_EXIT_STATUS SECONDS
"""
import json
import pathlib
import sys


def main(results_dir, nox_status, seconds):
    results = sorted((json.loads(p.read_text()) for p in pathlib.Path(results_dir).glob("*.json")),
                     key=lambda r: r["started"])
    lines, ran = [], []
    passed = failed = broken = 0
    for r in results:
        line = "%-8s CPython %s" % (r["name"], r["python"])
        if r["qt"]:
            ran.append(r)
            line += " (%s): %d passed, %d failed, %d skipped" % (
                r["qt"], r["passed"], r["failed"], r["skipped"])
        line += ", %ds" % r["seconds"]
        for extra in (r["note"], r["problem"]):
            if extra:
                line += " -- " + extra
        lines.append(line)
        passed += r["passed"]
        failed += r["failed"]
        if r["problem"] and not r["failed"]:
            broken += 1
    if failed + broken == 0 and not ran:
        lines.append("FAILED: no interpreter ran the tests (looked for CPython 3.7 to 3.13 "
                     "in ~/.pyenv/versions and as python3.X on PATH)")
        if nox_status:
            lines.append("nox exited with %d (see above)" % nox_status)
        broken += 1
    elif failed + broken == 0 and nox_status:
        lines.append("FAILED: nox exited with %d outside the sessions (see above)" % nox_status)
        broken += 1

    print("\n================ summary ================")
    print("\n".join(lines))
    if ran:
        print("Interpreters that ran the tests:")
        for r in ran:
            print("  CPython %-8s %s" % (r["python"], r["path"]))
    if broken:
        print("(%d run(s) failed without a failing test; each counts as one failure below)"
              % broken)
    print("total time: %ds" % seconds)
    print("%d passed, %d failed" % (passed, failed + broken))
    return 1 if failed + broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3])))
