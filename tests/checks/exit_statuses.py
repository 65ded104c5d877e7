#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""A DOS program's exit status comes back exactly, whichever of 0 to 255 it
is, though the DOS shell can only ask IF ERRORLEVEL n (status n or above):

  python3 -m checks.exit_statuses RUNNER-OPTIONS --work DIR

EXITST.EXE ends with each status from 0 to 255 in turn, in one session;
and FAULTS.EXE's own failures are told as the statuses they are: 100 for
arguments it cannot read, 103 for a fault on a call that the program never
made (a write, where the image is already correct), the program's output
passed on as it was."""

import os

import cases
from harness import files
from harness.report import run_with_runner

STATUSES = range(256)


def exit_statuses(report, runner, directory):
    lines = []
    for status in STATUSES:
        lines += ["%s %d" % (runner.out("EXITST.EXE"), status)] + runner.status_lines(
            "S%d.ST" % status)
    found = runner.run_shell(directory, lines, [runner.helper("exitst.exe")])
    read_back = {status: runner.read_status(found, "S%d.ST" % status) for status in STATUSES}
    wrong = [(status, read) for status, read in read_back.items() if read != status]
    report.expect("statuses 0 to 255 read back as another: (status, read back)", wrong, [])

    files.write(os.path.join(directory, cases.IMG), cases.THREE_REPAIRED)
    # FAULTS.EXE LOG CALL EFFECT PROGRAM [ARGUMENT...]
    faults = "%s %s" % (runner.out("FAULTS.EXE"), runner.out("CALLS.LOG"))
    program = runner.program_line(cases.Run([cases.IMG]))
    report.expect("FAULTS.EXE with arguments it cannot read, then with a fault on the write of "
                  "an image already correct: output and status of each",
                  runner.run_commands(directory, ["%s Q F29 %s" % (faults, program),
                                                  "%s W F29 %s" % (faults, program)],
                                      [runner.helper("faults.exe")]),
                  [(b"", 100), (runner.expected_output([cases.ALREADY]), 103)])


def main():
    run_with_runner(__doc__, exit_statuses, "exit-statuses-")


if __name__ == "__main__":
    main()
