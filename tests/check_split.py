#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Checks a command-line splitter against the table in command_lines.json.

  check_split.py host SHOW_SPLIT               the DOS start-up's splitter, built for the host
  check_split.py windows SHOW_ARGUMENTS PREFIX the Microsoft C runtime under Wine, each command
                                               line given to it by cmd from a batch file

Both print each argument as [argument] on a line; both must give the table's
arguments, so that DOS and Windows split a command line alike."""

import json
import os
import subprocess
import sys
import tempfile

import runners

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "command_lines.json")
SEPARATOR = "--next--"


def parse(output):
    lines = output.split("\n")
    return [line[1:-1] for line in lines if line.startswith("[") and line.endswith("]")]


def split_on_host(program, table):
    results = []
    for row in table:
        done = subprocess.run([program, row["line"]], stdout=subprocess.PIPE, check=True)
        results.append(parse(done.stdout.decode()))
    return results


def split_under_wine(program, prefix, table):
    """One batch, its output read from cmd's pipe between separator lines:
    a redirection after a line with an odd number of quotes would be taken
    as part of the last argument, so WineRunner.run_batch cannot be used."""
    with tempfile.TemporaryDirectory() as directory:
        batch = os.path.join(directory, "SPLIT.BAT")
        lines = ["@echo off"]
        for row in table:
            lines.append('"%s" %s' % (runners.windows_path(program), row["line"]))
            lines.append("echo " + SEPARATOR)
        with open(batch, "wb") as out:
            out.write(("\r\n".join(lines) + "\r\n").encode())
        done = subprocess.run(["wine", "cmd", "/c", runners.windows_path(batch)],
                              env=runners.wine_environment(prefix), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, timeout=runners.TIMEOUT, check=True)
    output = done.stdout.decode().replace("\r\n", "\n")
    return [parse(part) for part in output.split(SEPARATOR + "\n")][:len(table)]


def main():
    table = json.load(open(TABLE))
    if sys.argv[1] == "host":
        results = split_on_host(sys.argv[2], table)
    else:
        results = split_under_wine(sys.argv[2], sys.argv[3], table)
    failures = 0
    for row, got in zip(table, results):
        passed = got == row["args"]
        failures += not passed
        print("%s %r -> %r%s" % ("ok" if passed else "FAIL", row["line"], got,
                                 "" if passed else ", expected %r" % row["args"]))
    if len(results) != len(table):
        print("FAIL: %d results for %d command lines" % (len(results), len(table)))
        failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
