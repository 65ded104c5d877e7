#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Standard output on a console, not redirected: the banner and the result
line must be on the screen, in order, once each, from its top, with nothing
after them.

  python3 -m checks.console RUNNER-OPTIONS --work DIR

The runner's shell runs the program on a console that starts blank, and the
runner reads back what it shows: DOSBox's text screen, copied to a file by
SAVESCR.EXE; a real terminal (tmux) for Linux and for Wine's console, read
with capture-pane. Each is the screen as the user sees it, not the bytes the
program wrote.

On DOS, each line is on the console as soon as it is printed, not when the
program ends: the screen is read again while FAULTS.EXE holds the program
at its open of the image, once the banner is printed; the banner must be
on it then."""

import os

import cases
from harness import files
from harness.report import run_with_runner


def shown_in_order(rows, want):
    """The wanted lines are consecutive rows, each shown once on the screen,
    and no other row shows any of the non-empty ones."""
    for start in range(len(rows) - len(want) + 1):
        if rows[start:start + len(want)] == want:
            break
    else:
        return False
    return all(rows.count(line) == 1 for line in want if line)


def console(report, runner, directory):
    files.write(os.path.join(directory, cases.IMG), cases.THREE)
    lines = [runner.program_line(cases.Run([cases.IMG]))] + runner.status_lines("R0.ST")
    rows, found = runner.screen(directory, lines)
    want = cases.banner() + [cases.WRONG]
    for row in rows[:8]:
        print("screen: %r" % row)
    report.check("the banner and the result line, in order, once each", shown_in_order(rows, want),
                 rows[:10], want)
    # The screen starts blank: it holds the program's lines from the top, then nothing.
    report.expect("from the top of the screen, nothing after them",
                  (rows[:len(want)], [row for row in rows[len(want):] if row]), (want, []))
    report.expect("status", runner.read_status(found, "R0.ST"), 1)
    report.expect("the image, repaired", files.read(os.path.join(directory, cases.IMG)),
                  cases.THREE_REPAIRED)
    if hasattr(runner, "held_screen"):
        # FAULTS.EXE logs the start-up's open of NUL (which fills any closed
        # standard handle), then the image's open: held before DOS has that,
        # the program has printed the banner and nothing else.
        files.write(os.path.join(directory, cases.IMG), cases.THREE)
        rows = runner.held_screen(directory, cases.Run([cases.IMG]), 2, "before")
        for row in (rows or [])[:4]:
            print("screen while held at the open: %r" % row)
        report.expect("while the program is held at its open of the image: the banner, from "
                      "the top of the screen, and nothing after it",
                      rows and (rows[:3], [row for row in rows[3:] if row]),
                      (cases.banner(), []))


if __name__ == "__main__":
    run_with_runner(__doc__, console, "console-")
