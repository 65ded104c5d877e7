#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Differential test: a seeded set of images, every one run through the
build and compared with a model of what must happen, written here from the
rule itself (all bytes sum to 0 mod 256; otherwise the last byte becomes
minus the sum of the ones before it), not from the tool's code.

Sizes cover every block boundary (511, 512, 513, 1023, 1024, 1025, ...),
every length of a last block that a loop over words or over unrolled rounds
could get wrong, and random lengths up to a few thousand bytes, each with a
sum of 0 (the block's sum must be right) and not 0 (the sum of every byte but
the last must be right: the repair is made from it). All images of a run go
through the build at once: one start of DOSBox or DOSBox-X, one cmd batch
under Wine."""

import os
import random

import cases
from harness import files
from harness.report import run_with_runner

BOUNDARIES = [1, 2, 3, 511, 512, 513, 1023, 1024, 1025, 1535, 1536, 1537, 2047, 2048, 2049]
# Last blocks of 1 to 64 bytes and of 449 to 512: every remainder that a loop
# taking 4, 16, 32 or 64 bytes a round leaves, after no whole round and after
# all but a few. Each comes after no full block and after one, whose bytes
# are still in the buffer past a short block's end, where a loop that reads
# too far would add them.
TAILS = list(range(1, 65)) + list(range(449, 513))
SHORT_BLOCK_SIZES = [blocks * 512 + tail for blocks in (0, 1) for tail in TAILS]


def images(seed):
    generator = random.Random(seed)
    sizes = sorted(set(BOUNDARIES + SHORT_BLOCK_SIZES))
    sizes += [generator.randrange(1, 4000) for _ in range(12)]
    made = []
    for size in sizes:
        for zero_sum in (True, False):
            data = bytearray(generator.randrange(256) for _ in range(size))
            wanted = 0 if zero_sum else generator.randrange(1, 256)
            position = generator.randrange(size)
            data[position] = (data[position] + wanted - sum(data)) % 256
            made.append(bytes(data))
    return made


def expected(data):
    """(status, result line, bytes afterwards), from the checksum rule alone."""
    if len(data) == 0:
        return 4, cases.EMPTY, data
    total = 0
    for byte in data:
        total = (total + byte) % 256
    if total == 0:
        return 0, cases.ALREADY, data
    before_last = (total - data[-1]) % 256
    return 1, cases.WRONG, data[:-1] + bytes([(256 - before_last) % 256])


def differential(report, runner, seed, directory):
    made = images(seed) + [b""]
    names = ["IMG%05d.BIN" % number for number in range(len(made))]
    for name, data in zip(names, made):
        files.write(os.path.join(directory, name), data, old=False)
    results = runner.run_batch(directory, [cases.Run([name]) for name in names])
    disagree = []
    for name, data, (stdout, status) in zip(names, made, results):
        want_status, line, want_bytes = expected(data)
        want_stdout = runner.expected_output([line])
        after = files.read(os.path.join(directory, name))
        if (status, stdout, after) != (want_status, want_stdout, want_bytes):
            disagree.append("%s (%d bytes): status %d, wanted %d; output %r, wanted %r; bytes %s"
                            % (name, len(data), status, want_status, stdout, want_stdout,
                               "as wanted" if after == want_bytes else "differ"))
    print("%d images (seed %d, %s)" % (len(made), seed, runner.name))
    report.expect("the images that disagree with the model", disagree, [])


if __name__ == "__main__":
    run_with_runner(__doc__, differential, "differential-", ("--seed", int, 2026))
