#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The Windows program imports KERNEL32.dll and msvcrt.dll only, so that it
starts on a Windows that has nothing but its own DLLs; objdump -p of
MinGW-w64's binutils lists what it imports.

  python3 -m checks.imports --objdump OBJDUMP --program EXE"""

import re
import subprocess

from harness.report import run_with_options


def imports(report, objdump, program):
    dump = subprocess.run([objdump, "-p", program], check=True, stdout=subprocess.PIPE,
                          text=True).stdout
    report.expect("the DLLs it imports", sorted(re.findall(r"DLL Name: (\S+)", dump)),
                  ["KERNEL32.dll", "msvcrt.dll"])


if __name__ == "__main__":
    run_with_options(__doc__, imports, "objdump", "program")
