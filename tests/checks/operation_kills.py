#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""A kill at every operation. A run on a small image whose sum is off is
made once with the runner's logs, which tell its operations on the image.
Then, for each of them and for each side of it (before the layer below makes
it, and once made, before the program has its answer), the layer holds the
run there; the test kills what a power cut would stop (SIGKILL: the program
on POSIX, Wine's process of it for Windows, the emulator for DOS) and then
releases the operation. Each time the wait status must say killed, and the
kill must have landed while the operation was held: the process had not
ended before the release. An operation that the system makes as the process
ends (closing its files) comes where no kill can land: there the status
must be the run's own. Afterwards the image must be exactly as it was or
exactly repaired.

  python3 -m checks.operation_kills RUNNER-OPTIONS --work DIR"""

import os
import signal
import time

import cases
from harness import files
from harness.report import run_with_runner
from runners.base import TIMEOUT

IMAGE = cases.IMG
# Three blocks, the last one short, whose sum is off: reads at 0, 512, 1024
# and 1300, then the repair.
DATA = cases.image_with_sum(1300, 0x5A, 9)
SIDES = ("before", "after")
PF_EXITING = 0x4  # in the flags of /proc/PID/stat: the process is ending


def ending(pid):
    """Whether the process is ending or has ended: its files are being
    closed by the system, not by anything it runs."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except FileNotFoundError:
        return True
    return fields[0] in "ZX" or int(fields[6]) & PF_EXITING != 0


def asked_by(pid, process):
    """Whether the process (or a thread of it) with id PID is PROCESS."""
    return pid == process.pid or os.path.exists("/proc/%d/task/%d" % (process.pid, pid))


def held_run(runner, directory, run, number, side):
    """(what the hold said, whether it came as the process ended, whether
    the kill was pending while the operation was held, the wait status). A
    process that waits in the file system for the held operation cannot end
    before the release; one that waits for another process that asked for
    it (Wine's server opens and closes the program's files), or an emulator
    whose DOS is held, ends at once, and its status says so."""
    with runner.hold(directory, run, number, side) as held:
        said = held.wait_held(TIMEOUT)
        if said is None:
            return None, None, None, held.process.wait()
        at_end = ending(held.process.pid)
        waits_in_kernel = held.asker(said) is not None and asked_by(held.asker(said),
                                                                      held.process)
        held.process.send_signal(signal.SIGKILL)
        time.sleep(0.05)
        pending = held.process.poll() is None or not waits_in_kernel
        held.release()
        return said, at_end, pending, held.process.wait(timeout=TIMEOUT)


def operation_kills(report, runner, directory):
    run = cases.Run([IMAGE], 1, [cases.WRONG])
    state = {DATA: "unchanged", cases.repaired(DATA): "repaired"}
    image = os.path.join(directory, IMAGE)
    files.write(image, DATA)
    runner.check_hold()
    stdout, status, logs = runner.run_logged(directory, run)
    operations = runner.held_operations(logs, IMAGE)
    report.expect("an undisturbed run: its status, the image repaired",
                  (status, files.read(image) == cases.repaired(DATA)), (1, True))
    print("the operations a hold counts, from the %s's log:" % runner.HOLDS)
    for number, operation in enumerate(operations, 1):
        print("  %d: %s" % (number, operation.line))

    seen = {}
    for number, operation in enumerate(operations, 1):
        for side in SIDES:
            files.write(image, DATA)
            said, at_end, pending, status = held_run(runner, directory, run, number, side)
            after = state.get(files.read(image), "damaged")
            what = "operation %d (%s), held %s it is made" % (number, operation.kind, side)
            if said is None:
                report.check(what + ": the run reached it", False,
                             "ended first with status %d" % status, "held")
                continue
            if at_end:
                landed = "came as the process ended"
                report.expect(what + ": it came as the process ended, so it ends with its "
                              "own status", status, 1)
            else:
                landed = "killed while held"
                report.check(what + ": the kill landed while it was held",
                             (status, pending) == (-signal.SIGKILL, True),
                             "status %d, %s" % (status, "pending while held" if pending
                                                else "ended before the release"),
                             "killed (status %d) while held" % -signal.SIGKILL)
            report.check(what + ": the image unchanged or repaired", after != "damaged",
                         after, "unchanged or repaired")
            print("%s: %s; %s; the image %s" % (what, said, landed, after))
            seen[(landed, after)] = seen.get((landed, after), 0) + 1
    print("%s: %d operations, each held on both sides: %d holds; %s" % (
        runner.name, len(operations), sum(seen.values()),
        ", ".join("%s and %s: %d" % (landed, after, count)
                  for (landed, after), count in sorted(seen.items()))))
    report.check("the write was among the operations held", any(
        operation.kind == "write" for operation in operations), [
        operation.kind for operation in operations], "a write")


def main():
    run_with_runner(__doc__, operation_kills, "kills-")


if __name__ == "__main__":
    main()
