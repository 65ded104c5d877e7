#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The recipes in the README's "Calling it from a build" are the example's
own lines: every make, cmake and bat block there must stand, line for line
and in one piece, in the file of examples/option-rom that the firmware tests
run. readme_recipes.py [README]"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FILES = {"make": "Makefile", "cmake": "CMakeLists.txt", "bat": "MKROM.BAT"}


def lines_of(text):
    return text.replace("\r\n", "\n").rstrip("\n").split("\n")


def contains(lines, block):
    return any(lines[start:start + len(block)] == block for start in range(len(lines)))


def main():
    readme = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "README.md")
    text = open(readme, encoding="utf-8").read()
    section = text.split("## Calling it from a build", 1)[1].split("\n## ", 1)[0]
    blocks = re.findall(r"^```(\w+)\n(.*?)^```$", section, re.M | re.S)
    results = [("the section has a block for each of %s" % sorted(FILES),
                sorted({kind for kind, _ in blocks}) == sorted(FILES))]
    for kind, block in blocks:
        name = FILES.get(kind)
        path = os.path.join(ROOT, "examples", "option-rom", name or "?")
        found = name is not None and contains(lines_of(open(path, "rb").read().decode()),
                                              lines_of(block))
        results.append(("the %s block (%d lines) stands in examples/option-rom/%s"
                        % (kind, len(lines_of(block)), name), found))
    for text, passed in results:
        print("%s: %s" % ("ok" if passed else "FAIL", text))
    return 0 if all(passed for _, passed in results) else 1


if __name__ == "__main__":
    sys.exit(main())
