#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The Windows program imports KERNEL32.dll and msvcrt.dll only, so that it
starts on a Windows that has nothing but its own DLLs; objdump -p of
MinGW-w64's binutils lists what it imports.

  python3 -m checks.imports --objdump OBJDUMP --program EXE"""

import re
import subprocess

from harness.report import parser, run_checks


def imports(report, objdump, program):
    dump = subprocess.run([objdump, "-p", program], check=True, stdout=subprocess.PIPE,
                          text=True).stdout
    report.expect("the DLLs it imports", sorted(re.findall(r"DLL Name: (\S+)", dump)),
                  ["KERNEL32.dll", "msvcrt.dll"])


def main():
    options = parser(__doc__)
    options.add_argument("--objdump", required=True)
    options.add_argument("--program", required=True)
    options = options.parse_args()
    run_checks(imports, options.objdump, options.program)


if __name__ == "__main__":
    main()
