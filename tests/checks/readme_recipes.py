#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The recipes in the README's "Calling it from a build" are the example's
own lines: every make, cmake and bat block there must stand, line for line
and in one piece, in the file of examples/option-rom that the firmware tests
run.

  python3 -m checks.readme_recipes [--readme README]"""

import os
import re

from harness.report import parser, run_checks

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FILES = {"make": "Makefile", "cmake": "CMakeLists.txt", "bat": "MKROM.BAT"}


def lines_of(text):
    return text.replace("\r\n", "\n").rstrip("\n").split("\n")


def contains(lines, block):
    return any(lines[start:start + len(block)] == block for start in range(len(lines)))


def recipes(report, readme):
    text = open(readme, encoding="utf-8").read()
    section = text.split("## Calling it from a build", 1)[1].split("\n## ", 1)[0]
    blocks = re.findall(r"^```(\w+)\n(.*?)^```$", section, re.M | re.S)
    report.expect("the kinds of block in the section", sorted({kind for kind, _ in blocks}),
                  sorted(FILES))
    for kind, block in blocks:
        name = FILES.get(kind, "?")
        path = os.path.join(ROOT, "examples", "option-rom", name)
        report.check("the %s block (%d lines) stands in examples/option-rom/%s"
                     % (kind, len(lines_of(block)), name),
                     os.path.exists(path) and contains(lines_of(open(path, "rb").read().decode()),
                                                       lines_of(block)),
                     block, "those lines, in one piece, in the file")


def main():
    options = parser(__doc__)
    options.add_argument("--readme", default=os.path.join(ROOT, "README.md"))
    run_checks(recipes, options.parse_args().readme)


if __name__ == "__main__":
    main()
