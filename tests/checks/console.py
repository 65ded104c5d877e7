#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Standard output on a console, not redirected: the banner and the result
line must be on the screen, in order, once each.

  python3 -m checks.console --runner dosbox RUNNER-OPTIONS --work DIR
      DOSBox 0.74; SAVESCR.EXE copies the text screen to a file after the run
  python3 -m checks.console --runner wine RUNNER-OPTIONS --work DIR
      Wine in a real terminal (tmux), read back with capture-pane

Both read the screen as the user sees it: what the console shows, not the
bytes the program wrote."""

import os
import shlex
import signal
import subprocess
import time

import cases
import runners
from harness import files
from harness.report import run_with_runner
from runners import dos


def shown_in_order(rows, want):
    """The wanted lines are consecutive rows, each shown once on the screen,
    and no other row shows any of the non-empty ones."""
    for start in range(len(rows) - len(want) + 1):
        if rows[start:start + len(want)] == want:
            break
    else:
        return False
    return all(rows.count(line) == 1 for line in want if line)


def dos_screen(runner, directory):
    """The screen's rows and the status, after CLS and one run."""
    lines = ["CLS", "%s %s" % (dos.PROGRAM, cases.IMG)] + dos.record_status(0, "R0") + [
        "D:\\SAVESCR.EXE D:\\SCREEN.DAT"]
    found = runner.run_script(directory, lines, [runner.helper("savescr.exe")])
    return dos.screen_rows(found["SCREEN.DAT"]), dos.read_status(found, "R0")


def wine_screen(runner, directory):
    """The terminal's rows and the status, the program started by a shell in
    tmux, which echoes the status after a marker."""
    marker = "QUILLFEN-STATUS-"
    command = "cd %s && env %s %s %s; echo %s$?; sleep 600" % (
        shlex.quote(directory),
        " ".join("%s=%s" % (name, shlex.quote(value)) for name, value in runner.env.items()
                 if os.environ.get(name) != value),
        " ".join(shlex.quote(word) for word in runner.shell_command()), cases.IMG, marker)
    server = ["tmux", "-L", "quillfen-console-%d" % os.getpid()]
    subprocess.run(server + ["-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "30",
                             command], check=True, stdin=subprocess.DEVNULL)
    pane = int(subprocess.run(server + ["display-message", "-p", "#{pane_pid}"], check=True,
                              stdout=subprocess.PIPE, text=True).stdout)
    try:
        deadline = time.monotonic() + runners.base.TIMEOUT
        while True:
            screen = subprocess.run(server + ["capture-pane", "-p"], check=True,
                                    stdout=subprocess.PIPE, text=True).stdout
            if marker in screen or time.monotonic() > deadline:
                break
            time.sleep(0.2)
    finally:
        # The shell in the pane and what it started, by process id; then tmux.
        try:
            os.killpg(pane, signal.SIGKILL)
        except ProcessLookupError:
            pass
        subprocess.run(server + ["kill-server"], stderr=subprocess.DEVNULL)
    rows = [row.rstrip() for row in screen.split("\n")]
    statuses = [row[len(marker):] for row in rows if row.startswith(marker)]
    return rows, int(statuses[0]) if len(statuses) == 1 else statuses


def console(report, runner, directory):
    files.write(os.path.join(directory, cases.IMG), cases.THREE)
    rows, status = (dos_screen if runner.name == "dosbox" else wine_screen)(runner, directory)
    want = cases.banner() + [cases.WRONG]
    for row in rows[:8]:
        print("screen: %r" % row)
    report.check("the banner and the result line, in order, once each", shown_in_order(rows, want),
                 rows[:10], want)
    if runner.name == "dosbox":
        # After CLS the screen holds the program's lines from the top, then nothing.
        report.expect("from the top of the screen, nothing after them",
                      (rows[:len(want)], [row for row in rows[len(want):] if row]), (want, []))
    report.expect("status", status, 1)
    report.expect("the image, repaired", files.read(os.path.join(directory, cases.IMG)),
                  cases.THREE_REPAIRED)


def main():
    run_with_runner(__doc__, console, "console-")


if __name__ == "__main__":
    main()
