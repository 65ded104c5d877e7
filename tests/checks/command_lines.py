#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Checks a command-line splitter against the table in
cases/command_lines.json, so that DOS and Windows split a command line alike.

  python3 -m checks.command_lines --runner posix --program SHOW_SPLIT
      the DOS start-up's splitter, built for the host
  python3 -m checks.command_lines --runner wine RUNNER-OPTIONS --program SHOW_ARGUMENTS
      the Microsoft C runtime under Wine

A runner that can give a program a command line of its own (Windows: cmd
hands it over as the batch file writes it) gives it each line as it stands;
on POSIX, where a program has only arguments, the splitter takes the line
as its one argument. Both programs print each argument as [argument] on a
line."""

import json
import os
import tempfile

import runners
from harness import model
from harness.report import parser, run_checks

TABLE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "cases",
                     "command_lines.json")


def parse(output):
    lines = output.replace("\r\n", "\n").split("\n")
    return [line[1:-1] for line in lines if line.startswith("[") and line.endswith("]")]


def check(report, runner):
    table = json.load(open(TABLE))
    if model.COMMAND_LINE in runner.REALISES:
        runs = [model.Run(None, command_line=row["line"]) for row in table]
    else:
        runs = [model.Run([row["line"]]) for row in table]
    with tempfile.TemporaryDirectory() as directory:
        results = [(parse(stdout.decode()), status)
                   for stdout, status in runner.run_batch(directory, runs)]
    report.expect("one result for each of the %d command lines" % len(table), len(results),
                  len(table))
    for row, got in zip(table, results):
        report.expect("%r splits, and its status" % row["line"], got, (row["args"], 0))


def main():
    options = parser(__doc__)
    runners.add_options(options)
    options = options.parse_args()
    run_checks(check, runners.make(options))


if __name__ == "__main__":
    main()
