#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Checks a command-line splitter against the table in
cases/command_lines.json, so that DOS and Windows split a command line alike.

  python3 -m checks.command_lines --runner posix --program SHOW_SPLIT
      the DOS start-up's splitter, built for the host, each line its argument
  python3 -m checks.command_lines --runner wine RUNNER-OPTIONS --program SHOW_ARGUMENTS
      the Microsoft C runtime under Wine, each command line given to it by
      cmd from one batch file

Both print each argument as [argument] on a line."""

import json
import os
import tempfile

import runners
from harness.report import parser, run_checks

TABLE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "cases",
                     "command_lines.json")
SEPARATOR = "--next--"


def parse(output):
    lines = output.split("\n")
    return [line[1:-1] for line in lines if line.startswith("[") and line.endswith("]")]


def split_on_host(runner, table):
    with tempfile.TemporaryDirectory() as directory:
        return [parse(stdout.decode()) for stdout, _ in
                runner.run_batch(directory, [[row["line"]] for row in table])]


def split_under_wine(runner, table):
    """One batch, its output read from cmd's own between separator lines: a
    redirection after a line with an odd number of quotes would be taken as
    part of the last argument, so each program's output cannot go to a
    file of its own."""
    lines = []
    for row in table:
        lines += [runner.quillfen_line(row["line"]),
                  "echo " + SEPARATOR]
    with tempfile.TemporaryDirectory() as directory:
        output = runner.run_script(directory, lines)[""].decode().replace("\r\n", "\n")
    return [parse(part) for part in output.split(SEPARATOR + "\n")][:len(table)]


def check(report, runner):
    table = json.load(open(TABLE))
    if runner.name == "posix":
        results = split_on_host(runner, table)
    else:
        results = split_under_wine(runner, table)
    report.expect("one result for each of the %d command lines" % len(table), len(results),
                  len(table))
    for row, got in zip(table, results):
        report.expect("%r splits" % row["line"], got, row["args"])


def main():
    options = parser(__doc__)
    runners.add_options(options)
    options = options.parse_args()
    run_checks(check, runners.make(options))


if __name__ == "__main__":
    main()
