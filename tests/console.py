#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Standard output on a console, not redirected: the banner and the result
line must be on the screen, in order, once each.

  console.py dos PROGRAM WORK SAVESCR      DOSBox 0.74; SAVESCR.EXE copies the
                                           text screen to a file after the run
  console.py windows PREFIX PROGRAM WORK   Wine in a real terminal (tmux), read
                                           back with capture-pane

Both read the screen as the user sees it: what the console shows, not the
bytes the program wrote."""

import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import cases
import runners

WANT = cases.BANNER + [cases.WRONG]
IMAGE, BEFORE, AFTER = "IMAGE.BIN", b"\x01\x02\x03", b"\x01\x02\xfd"


def shown_in_order(rows, want):
    """The wanted lines are consecutive rows, each shown once on the screen,
    and no other row shows any of the non-empty ones."""
    for start in range(len(rows) - len(want) + 1):
        if rows[start:start + len(want)] == want:
            break
    else:
        return False
    return all(rows.count(line) == 1 for line in want if line)


def dos(program, work, save_screen):
    directory = tempfile.mkdtemp(prefix="console-", dir=work)
    with open(os.path.join(directory, IMAGE), "wb") as out:
        out.write(BEFORE)
    lines = ["CLS", "D:\\QUILLF16.EXE " + IMAGE] + runners.record_status(0, "R0") + [
        "D:\\SAVESCR.EXE D:\\SCREEN.DAT"]
    files = runners.DosboxRunner(program).run_script(directory, lines, [save_screen])
    rows = runners.screen_rows(files["SCREEN.DAT"])
    status = runners.read_status(files, "R0")
    with open(os.path.join(directory, IMAGE), "rb") as got:
        image = got.read()
    for row in rows[:8]:
        print("screen: %r" % row)
    # After CLS the screen holds the program's lines from the top, then nothing.
    results = [
        ("the banner and the result line, in order, once each, from the top",
         rows[:len(WANT)] == WANT and shown_in_order(rows, WANT)),
        ("nothing else on the screen", not any(rows[len(WANT):])),
        ("status 1", status == 1),
        ("the image repaired", image == AFTER),
    ]
    shutil.rmtree(directory)
    return results


def windows(prefix, program, work):
    directory = tempfile.mkdtemp(prefix="console-", dir=work)
    with open(os.path.join(directory, IMAGE), "wb") as out:
        out.write(BEFORE)
    env = runners.wine_environment(prefix)
    marker = "QUILLFEN-STATUS-"
    command = "cd %s && env %s wine %s %s; echo %s$?; sleep 600" % (
        shlex.quote(directory),
        " ".join("%s=%s" % (name, shlex.quote(env[name]))
                 for name in ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "WINEARCH")),
        shlex.quote(os.path.abspath(program)), IMAGE, marker)
    server = ["tmux", "-L", "quillfen-console-%d" % os.getpid()]
    subprocess.run(server + ["-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "30",
                             command], check=True, stdin=subprocess.DEVNULL)
    pane = int(subprocess.run(server + ["display-message", "-p", "#{pane_pid}"], check=True,
                              stdout=subprocess.PIPE, text=True).stdout)
    try:
        deadline = time.monotonic() + runners.TIMEOUT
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
    for row in rows[:8]:
        print("screen: %r" % row)
    with open(os.path.join(directory, IMAGE), "rb") as got:
        image = got.read()
    status_rows = [row for row in rows if row.startswith(marker)]
    results = [
        ("the banner and the result line, in order, once each",
         shown_in_order(rows, WANT)),
        ("status 1", status_rows == [marker + "1"]),
        ("the image repaired", image == AFTER),
    ]
    shutil.rmtree(directory)
    return results


def main():
    build, arguments = sys.argv[1], sys.argv[2:]
    work = arguments[1] if build == "dos" else arguments[2]
    os.makedirs(work, exist_ok=True)
    results = dos(*arguments) if build == "dos" else windows(*arguments)
    for text, passed in results:
        print("%s: %s" % ("ok" if passed else "FAIL", text))
    return 0 if all(passed for _, passed in results) else 1


if __name__ == "__main__":
    sys.exit(main())
