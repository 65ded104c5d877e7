#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Makes a fresh, quiet 32-bit Wine prefix for one test run, or stops its
wineserver afterwards: wine_prefix.py create|stop PREFIX"""

import shutil
import subprocess
import sys

import runners


def main():
    action, prefix = sys.argv[1:3]
    env = runners.wine_environment(prefix)
    if action == "create":
        shutil.rmtree(prefix, ignore_errors=True)
        subprocess.run(["wineboot", "--init"], env=env, check=True, timeout=300,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-k" if action == "stop" else "-w"], env=env,
                   timeout=300)
    return 0


if __name__ == "__main__":
    sys.exit(main())
