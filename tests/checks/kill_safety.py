#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Kill safety, a smoke test: a POSIX build is killed with SIGKILL at
random moments while it checks a large image whose sum is not 0 (seeded
random delays, spread over the time a whole run takes, and a little past
it). After every kill the image is exactly as it was or exactly repaired,
never anything else, and a run that ended before its kill ended with status
1, repaired. How the kills fell is printed; where they fall is chance. A kill
aimed at each operation is checks/operation_kills.py.

  python3 -m checks.kill_safety RUNNER-OPTIONS --work DIR [--kills N]"""

import os
import random
import shutil
import signal
import subprocess
import time

import cases
from harness import files
from harness.report import run_with_runner
from runners.base import TIMEOUT, run_process

SIZE = 48 * 1024 * 1024


def kill_safety(report, runner, kills, directory):
    generator = random.Random(7)
    pristine = os.path.join(directory, "pristine.bin")
    image = os.path.join(directory, "image.bin")
    data = bytearray(generator.randbytes(SIZE))
    data[-1] = (data[-1] + 1 - sum(data)) % 256  # sum 1: a repair is due
    files.write(pristine, data, old=False)
    original = bytes(data)
    repaired = cases.repaired(original)
    command = runner.shell_command() + [image]

    # How long an undisturbed run takes sets the range of the delays.
    shutil.copyfile(pristine, image)
    start = time.monotonic()
    status = run_process(command, directory, stdout=subprocess.DEVNULL).returncode
    whole = time.monotonic() - start
    report.expect("an undisturbed run: its status, the image repaired",
                  (status, files.read(image) == repaired), (1, True))

    seen = {}
    for kill in range(kills):
        shutil.copyfile(pristine, image)
        delay = generator.uniform(0, whole * 1.1)
        process = subprocess.Popen(command, cwd=directory, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL)
        time.sleep(delay)
        process.send_signal(signal.SIGKILL)
        status = process.wait(timeout=TIMEOUT)
        after = files.read(image)
        state = {original: "unchanged", repaired: "repaired"}.get(after, "damaged")
        landed = status == -signal.SIGKILL
        key = ("killed" if landed else "ended with status %d" % status, state)
        seen[key] = seen.get(key, 0) + 1
        if state == "damaged" or (not landed and (status, state) != (1, "repaired")):
            report.check("kill %d after %.4f s" % (kill, delay), False,
                         "%s, the image %s" % key, "unchanged or repaired; a run that "
                         "ended first ended with status 1, repaired")
    print("a whole run: %.3f s; %d kills: %s" % (whole, kills, ", ".join(
        "%s and %s: %d" % (how, state, count) for (how, state), count in sorted(seen.items()))))
    report.expect("no kill left the image damaged",
                  sum(count for (_, state), count in seen.items() if state == "damaged"), 0)


def main():
    run_with_runner(__doc__, kill_safety, "kill-", ("--kills", int, 60))


if __name__ == "__main__":
    main()
