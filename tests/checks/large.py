#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Sparse images just past 2 GiB and just past 4 GiB, with a sum of 6. A
build with 64-bit positions (every Linux build, 32-bit machines included)
repairs each at its last byte and nowhere else; one with 32-bit positions
(Windows) cannot name that byte, and refuses with status 6, the image
unchanged (a position that wrapped at 4 GiB would put the byte at offset 1).

  python3 -m checks.large RUNNER-OPTIONS --work DIR"""

import os

import cases
from harness.report import run_with_runner

HEAD, TAIL = b"\x00\x05", b"\x00\x01"
REPAIRED_TAIL = b"\x00\xfb"


def ends(path, size):
    with open(path, "rb") as got:
        head = got.read(len(HEAD))
        got.seek(size - len(TAIL))
        return head, got.read(), os.path.getsize(path), os.stat(path).st_mtime_ns


def large(report, runner, directory):
    if runner.POSITION_BITS == 64:
        status, lines = 1, [cases.WRONG]
    else:
        status, lines = 6, [cases.WRONG, cases.NO_WRITE]
    for size in (2**31 + 512, 2**32 + 2):
        path = os.path.join(directory, "LARGE.BIN")
        with open(path, "wb") as out:
            out.write(HEAD)
            out.seek(size - len(TAIL))
            out.write(TAIL)
        before = ends(path, size)
        got = runner.run(directory, cases.Run(["LARGE.BIN"]))
        report.expect("%d bytes, %d-bit positions: status %d, output" % (
            size, runner.POSITION_BITS, status), got, (runner.expected_output(lines), status))
        after = ends(path, size)
        if status == 1:
            report.expect("%d bytes: the last byte repaired, the first and the size as they were"
                          % size, after[:3], (HEAD, REPAIRED_TAIL, size))
        else:
            report.expect("%d bytes: unchanged, not written" % size, after, before)
        os.remove(path)


if __name__ == "__main__":
    run_with_runner(__doc__, large, "large-")
