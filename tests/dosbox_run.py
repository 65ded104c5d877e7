#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Runs a DOS program under DOSBox as if it were a host one:
dosbox_run.py PROGRAM [ARGUMENT...] runs it with the current directory as C:,
prints its standard output and ends with its exit status."""

import os
import sys

import cases
import runners


def main():
    program, arguments = sys.argv[1], sys.argv[2:]
    runner = runners.DosboxRunner(program)
    stdout, status = runner.run(os.getcwd(), cases.Run(arguments, None, None))
    sys.stdout.buffer.write(stdout)
    return status


if __name__ == "__main__":
    sys.exit(main())
