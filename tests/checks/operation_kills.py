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
image must be exactly as it was or exactly repaired afterwards. Where the
killed process itself asked for the held operation, the kill must also have
landed while it was held: killed, it still waits in the kernel for the
operation's answer (state D), and so cannot have ended before the release.
An operation that the system makes as the process ends (closing its files)
comes where no kill can land: there the status must be the run's own.

  python3 -m checks.operation_kills RUNNER-OPTIONS --work DIR"""

import os
import signal

import cases
from harness import files
from harness.processes import wait_for
from harness.report import run_with_runner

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


def task_of(process, asker):
    """The /proc folder of the task that asked for the held operation,
    where it is one of PROCESS's threads; None where another process asked
    (Wine's server opens and closes the program's files), or no process of
    the host did (a DOS that an emulator runs)."""
    if asker is None:
        return None
    task = "/proc/%d/task/%d" % (process.pid, asker)
    return task if os.path.exists(task) else None


def state_once_killed(task):
    """The state the killed task comes to: D while it still waits for the
    held operation's answer, "ended" once it has gone or is a zombie."""
    def came():
        try:
            with open(task + "/stat") as stat:
                state = stat.read().rsplit(")", 1)[1].split()[0]
        except (FileNotFoundError, ProcessLookupError):
            return "ended"
        return "ended" if state in "ZX" else "D" if state == "D" else None

    return wait_for(came, "the killed task %s to end, or to wait for the held operation" % task,
                    0.01)


def held_run(runner, directory, run, number, side):
    """(what the hold said, whether it came as the process ended, where the
    killed process asked for the operation what it did once killed (D: it
    waited for the answer), or None, the wait status)."""
    with runner.hold(directory, run, number, side) as held:
        said = held.wait_held()
        if said is None:
            return None, None, None, held.process.wait()
        at_end = ending(held.process.pid)
        task = task_of(held.process, held.asker(said))
        held.process.send_signal(signal.SIGKILL)
        waited = state_once_killed(task) if task and not at_end else None
        held.release()
        return said, at_end, waited, held.process.wait()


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
    print("the operations a hold counts, from the %s's log:" % runner.HOLDING_LAYER)
    for number, operation in enumerate(operations, 1):
        print("  %d: %s" % (number, operation.line))

    seen = {}
    for number, operation in enumerate(operations, 1):
        for side in SIDES:
            files.write(image, DATA)
            said, at_end, waited, status = held_run(runner, directory, run, number, side)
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
                landed = "killed" if waited is None else "killed while it waited for it"
                report.expect(what + ": the wait status says killed", status, -signal.SIGKILL)
                if waited is not None:
                    report.expect(what + ": the process asked for it, and once killed still "
                                  "waited for its answer", waited, "D")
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
    # What a kill leaves is the image as the layer has it: once the write is
    # made, repaired. Were it unchanged after every hold, no kill here could
    # find a repair made in pieces.
    report.check("a kill after the write left the image repaired", any(
        after == "repaired" for _, after in seen), sorted(seen), "some holds ending repaired")


if __name__ == "__main__":
    run_with_runner(__doc__, operation_kills, "kills-")
