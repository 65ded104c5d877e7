#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The Windows program runs on the processor its build targets, the Pentium
Pro, which has no MMX or SSE: none of its instructions may name an MMX or
SSE register (mm0 to mm7, xmm, ymm or zmm), which is what an instruction
that needs one of those units does. objdump -d of MinGW-w64's binutils
disassembles the program.

  python3 -m checks.instruction_set --objdump OBJDUMP --program EXE"""

import re
import subprocess

from harness.report import run_with_options

VECTOR_REGISTER = re.compile(r"%[xyz]?mm\d+\b")
# An instruction line of objdump -d: address, bytes, mnemonic.
INSTRUCTION = re.compile(r"^\s*[0-9a-f]+:\t[0-9a-f ]+\t\S")


def instruction_set(report, objdump, program):
    dump = subprocess.run([objdump, "-d", program], check=True, stdout=subprocess.PIPE,
                          text=True).stdout
    lines = dump.splitlines()
    instructions = sum(1 for line in lines if INSTRUCTION.match(line))
    report.check("objdump disassembled the program's code", instructions > 1000, instructions,
                 "over 1,000 instructions")
    report.expect("instructions that need MMX or SSE (the first five)",
                  [line.strip() for line in lines if VECTOR_REGISTER.search(line)][:5], [])


def main():
    run_with_options(__doc__, instruction_set, "objdump", "program")


if __name__ == "__main__":
    main()
