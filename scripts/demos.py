#!/usr/bin/env python3
"""Checks that every program's demo target can run and that the demos keep out of each other's way.

    demos.py --check   fails (exit 1), naming each fault, when
                       - a program has no demo script (photoroster's is demo/run.sh, the others'
                         demo/<program>.sh);
                       - `make demo-<program>` would run a demo script that does not exist
                         (asked of make itself with a dry run, so the Makefile's own rules count);
                       - one demo's scratch folder holds another's: every demo empties its own
                         folder when it starts, so it would wipe the other demo's outputs.
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAMS = ["photoroster", "rostersync", "changefetch", "portraitdesk", "tallychart", "seatprep",
            "configmigrate", "backupkit", "dbvault", "liveupgrade", "Publish"]
DEMO_START = re.compile(r"^\s*demo_start\s+(\S+)\s+(\S+)", re.M)
RUNS_SCRIPT = re.compile(r"\bbash\s+(demo/\S+\.sh)\b")


def demo_scripts():
    """The demo scripts, each with the scratch folder (relative to demo/) it names."""
    folder = os.path.join(ROOT, "demo")
    found = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".sh"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            m = DEMO_START.search(f.read())
        if m:
            found["demo/" + name] = os.path.normpath(m.group(2))
    return found


def scripts_make_runs(target):
    """The demo scripts that `make TARGET` would run, from a dry run (nothing is built or run)."""
    out = subprocess.run(["make", "-n", "-C", ROOT, target], capture_output=True, text=True)
    return out.returncode, RUNS_SCRIPT.findall(out.stdout), out.stderr.strip()


def check():
    faults = []
    scripts = demo_scripts()
    for program in PROGRAMS:
        # photoroster's demo is demo/run.sh (make demo).
        script = "demo/run.sh" if program == "photoroster" else "demo/" + program + ".sh"
        if not os.path.exists(os.path.join(ROOT, script)):
            faults.append(f"{program} has no demo: {script} does not exist")
        target = "demo-" + program
        rc, ran, err = scripts_make_runs(target)
        if rc != 0:
            faults.append(f"make {target}: {err or 'fails'}")
        if not ran:
            faults.append(f"make {target} runs no demo script")
        for script in ran:
            if not os.path.exists(os.path.join(ROOT, script)):
                faults.append(f"make {target} runs {script}, which does not exist")
    folders = sorted(scripts.items(), key=lambda kv: kv[1])
    for script, folder in folders:
        for other, inner in folders:
            if other != script and inner.startswith(folder + os.sep):
                faults.append(f"{script} empties demo/{folder}, which holds the scratch folder "
                              f"demo/{inner} of {other}")
    return faults


def main():
    if sys.argv[1:] != ["--check"]:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    faults = check()
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
