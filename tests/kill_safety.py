#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Kill safety: the host build is killed with SIGKILL at many moments while it
checks a large image whose sum is not 0 (seeded random delays, spread over
the time a whole run takes, and a little past it). After every kill the image
is exactly as it was or exactly repaired, never anything else.

  kill_safety.py PROGRAM WORK [KILLS]"""

import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SIZE = 48 * 1024 * 1024


def main():
    program, work = sys.argv[1:3]
    kills = int(sys.argv[3]) if len(sys.argv) > 3 else 60
    generator = random.Random(7)
    os.makedirs(work, exist_ok=True)
    directory = tempfile.mkdtemp(prefix="kill-", dir=work)
    pristine = os.path.join(directory, "pristine.bin")
    image = os.path.join(directory, "image.bin")
    data = bytearray(generator.randbytes(SIZE))
    data[-1] = (data[-1] + 1 - sum(data)) % 256  # sum 1: a repair is due
    with open(pristine, "wb") as out:
        out.write(data)
    repaired = bytes(data[:-1]) + bytes([(-sum(data[:-1])) % 256])
    original = bytes(data)

    # How long an undisturbed run takes sets the range of the delays.
    shutil.copyfile(pristine, image)
    start = time.monotonic()
    status = subprocess.run([program, image], stdout=subprocess.DEVNULL).returncode
    whole = time.monotonic() - start
    with open(image, "rb") as got:
        assert status == 1 and got.read() == repaired, "an undisturbed run must repair"

    outcomes = {"unchanged": 0, "repaired": 0}
    failures = 0
    for kill in range(kills):
        shutil.copyfile(pristine, image)
        delay = generator.uniform(0, whole * 1.1)
        process = subprocess.Popen([program, image], stdout=subprocess.DEVNULL)
        time.sleep(delay)
        process.send_signal(signal.SIGKILL)
        process.wait()
        with open(image, "rb") as got:
            after = got.read()
        if after == original:
            outcomes["unchanged"] += 1
        elif after == repaired:
            outcomes["repaired"] += 1
        else:
            failures += 1
            print("FAIL kill %d after %.4f s: the image is neither as it was nor repaired"
                  % (kill, delay))
    print("a whole run: %.3f s; %d kills: %d left unchanged, %d repaired, %d damaged"
          % (whole, kills, outcomes["unchanged"], outcomes["repaired"], failures))
    shutil.rmtree(directory)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
