#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Differential test: a seeded set of images, every one run through the
build and compared with a model of what must happen, written here from the
rule itself (all bytes sum to 0 mod 256; otherwise the last byte becomes
minus the sum of the ones before it), not from the tool's code.

Sizes cover every block boundary (511, 512, 513, 1023, 1024, 1025, ...) and
random lengths up to a few thousand bytes, each with a sum of 0 and not 0.
All images of a run go through the build at once: one start of DOSBox or
DOSBox-X, one cmd batch under Wine."""

import argparse
import os
import random
import shutil
import sys
import tempfile

import cases
import runners

BOUNDARIES = [1, 2, 3, 511, 512, 513, 1023, 1024, 1025, 1535, 1536, 1537, 2047, 2048, 2049]


def images(seed):
    generator = random.Random(seed)
    sizes = BOUNDARIES + [generator.randrange(1, 4000) for _ in range(12)]
    made = []
    for size in sizes:
        for zero_sum in (True, False):
            data = bytearray(generator.randrange(256) for _ in range(size))
            wanted = 0 if zero_sum else generator.randrange(1, 256)
            position = generator.randrange(size)
            data[position] = (data[position] + wanted - sum(data)) % 256
            made.append(bytes(data))
    return made


def model(data):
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


def run_all(build, program, directory, names, options):
    """[(stdout, status)] for each image name, the build's way."""
    if build == "host":
        runner = runners.HostRunner(program)
        return [runner.run(directory, cases.Run([name], None, None)) for name in names]
    if build == "dos":
        return runners.DosboxRunner(program).run_batch(directory, names)
    if build == "dosbox-x":
        return runners.DosboxXRunner(program).run_batch(directory, names)
    return runners.WineRunner(program, options.wineprefix).run_batch(directory, names)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, choices=sorted(cases.ALL_BUILDS))
    parser.add_argument("--program", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--seed", type=int, default=2026)
    parser.add_argument("--wineprefix")
    options = parser.parse_args()
    newline = b"\n" if options.build == "host" else b"\r\n"
    os.makedirs(options.work, exist_ok=True)
    directory = tempfile.mkdtemp(prefix="differential-", dir=options.work)
    made = images(options.seed) + [b""]
    names = ["IMG%05d.BIN" % number for number in range(len(made))]
    for name, data in zip(names, made):
        with open(os.path.join(directory, name), "wb") as out:
            out.write(data)
    results = run_all(options.build, os.path.abspath(options.program), directory, names, options)
    failures = 0
    for name, data, (stdout, status) in zip(names, made, results):
        want_status, line, want_bytes = model(data)
        want_stdout = b"".join(text.encode() + newline for text in cases.BANNER + [line])
        with open(os.path.join(directory, name), "rb") as got:
            after = got.read()
        if (status, stdout, after) != (want_status, want_stdout, want_bytes):
            failures += 1
            print("FAIL %s (%d bytes): status %d, expected %d; output %s; bytes %s" % (
                name, len(data), status, want_status,
                "as expected" if stdout == want_stdout else repr(stdout),
                "as expected" if after == want_bytes else "differ"))
    print("%d images, %d disagree with the model (seed %d, %s build)"
          % (len(made), failures, options.seed, options.build))
    if failures == 0:
        shutil.rmtree(directory)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
