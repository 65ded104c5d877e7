#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Runs one case of the table against one build and checks everything it
promises: the exact bytes of standard output, the exit status, the bytes of
every file afterwards, that nothing is written unless the image is repaired,
and that nothing is ever created."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

import cases
import runners

OLD_TIME = 1_000_000_000_000_000_000  # ns; a repair shows as a newer time


def make_runner(options, case):
    if options.build == "host":
        return runners.HostRunner(options.program, options.interposer)
    if options.build == "windows":
        return runners.WineRunner(options.program, options.wineprefix, options.helpers)
    if options.build == "dos":
        return runners.DosboxRunner(options.program, options.helpers)
    if options.build == "dosbox-x":
        return runners.DosboxXRunner(options.program, options.helpers, **(case.machine or {}))
    raise SystemExit("unknown build " + options.build)


def expected_output(newline, run):
    """The exact bytes a run prints; nothing when it has no standard output."""
    if run.closed_stdout is not None:
        return b""
    lines = run.line if isinstance(run.line, list) else [run.line]
    if run.banner:
        lines = cases.BANNER + lines
    return b"".join(text.encode() + newline for text in lines)


def lay_out(directory, files):
    for name, content in files.items():
        path = os.path.join(directory, name)
        if content is cases.DIRECTORY:
            os.mkdir(path)
            continue
        with open(path, "wb") as out:
            out.write(content)
        os.utime(path, ns=(OLD_TIME, OLD_TIME))


def snapshot(directory):
    """Every entry of the directory with its bytes and modification time."""
    state = {}
    for name in os.listdir(directory):
        path = os.path.join(directory, name)
        if os.path.isdir(path):
            state[name] = ("directory", None)
        else:
            with open(path, "rb") as got:
                state[name] = (got.read(), os.stat(path).st_mtime_ns)
    return state


def make_unwritable(path):
    """Read-only for everyone, root included: root ignores mode bits, so the
    file is also made immutable, which root must undo first."""
    os.chmod(path, 0o444)
    if os.geteuid() == 0:
        subprocess.run(["chattr", "+i", path], check=True)


def make_writable(path):
    if os.geteuid() == 0:
        subprocess.run(["chattr", "-i", path], check=True)
    os.chmod(path, 0o644)


def check_repair(before, after, failures, name):
    if len(after) != len(before):
        failures.append("%s: length %d became %d" % (name, len(before), len(after)))
    elif before[:-1] != after[:-1]:
        failures.append("%s: a byte other than the last one changed" % name)
    elif sum(after) % 256 != 0:
        failures.append("%s: sums to %#04x after the repair" % (name, sum(after) % 256))


def run_case(case, runner, work):
    directory = tempfile.mkdtemp(prefix=case.name + "-", dir=work)
    failures = []
    try:
        lay_out(directory, case.files)
        for name in case.readonly:
            make_unwritable(os.path.join(directory, name))
        try:
            for number, run in enumerate(case.runs, 1):
                before = snapshot(directory)
                stdout, status = runner.run(directory, run)
                after = snapshot(directory)
                label = "run %d" % number
                want = expected_output(runner.newline, run)
                if stdout != want:
                    failures.append("%s: output %r, expected %r" % (label, stdout, want))
                if status != run.status:
                    failures.append("%s: status %d, expected %d" % (label, status, run.status))
                if set(after) != set(before):
                    failures.append("%s: entries %s became %s" % (label, sorted(before), sorted(after)))
                    continue
                for name, (content, mtime) in before.items():
                    if mtime is None or after[name] == (content, mtime):
                        continue
                    if run.status != 1:
                        failures.append("%s: %s was written, status %d" % (label, name, status))
                    else:
                        check_repair(content, after[name][0], failures, "%s: %s" % (label, name))
        finally:
            for name in case.readonly:
                make_writable(os.path.join(directory, name))
        final = snapshot(directory)
        for name, content in case.files.items():
            if content is cases.DIRECTORY:
                continue
            want = (case.after or {}).get(name, content)
            if final[name][0] != want:
                failures.append("%s afterwards: %s, expected %s" % (
                    name, final[name][0][:64].hex(), want[:64].hex()))
    finally:
        if not failures:
            shutil.rmtree(directory)
    return failures, directory


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, choices=sorted(cases.ALL_BUILDS))
    parser.add_argument("--program", required=True)
    parser.add_argument("--case", required=True)
    parser.add_argument("--work", required=True, help="where the case directories go")
    parser.add_argument("--interposer", help="fault-injection library (host)")
    parser.add_argument("--wineprefix", help="Wine prefix (windows)")
    parser.add_argument("--helpers", help="where the test helpers are (windows, DOS)")
    options = parser.parse_args()
    case = cases.BY_NAME[options.case]
    assert options.build in case.builds
    os.makedirs(options.work, exist_ok=True)
    failures, directory = run_case(case, make_runner(options, case), options.work)
    for failure in failures:
        print("FAIL %s [%s]: %s" % (case.name, options.build, failure))
    if failures:
        print("left for a look: " + directory)
        return 1
    print("ok %s [%s]" % (case.name, options.build))
    return 0


if __name__ == "__main__":
    sys.exit(main())
