#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""What CMake registers of the case table, asked when the tests are
configured:

  registry.py list RUNNER          a line per test: NAME CASE MECHANISM LABEL,
                                   for every case the runner realises (a case
                                   with a fault once per mechanism that makes it;
                                   - for no mechanism)
  registry.py unrealised RUNNER... a line per case that none of the runners
                                   realises, with what it needs"""

import sys

import cases
import runners
from harness.report import parser


def tests(runner):
    for case in cases.CASES:
        for mechanism in runner.mechanisms(case):
            if mechanism is None:
                yield case.name, case.name, "-", "cases"
            else:
                yield "%s.%s" % (mechanism, case.name), case.name, mechanism, "faults"


def main():
    options = parser(__doc__)
    options.add_argument("what", choices=["list", "unrealised"])
    options.add_argument("runners", nargs="+", choices=sorted(runners.RUNNERS))
    options = options.parse_args()
    chosen = [runners.RUNNERS[name] for name in options.runners]
    if options.what == "list":
        for test in tests(chosen[0]):
            print(" ".join(test))
        return 0
    for case in cases.CASES:
        if not any(runner.mechanisms(case) for runner in chosen):
            print("%s (needs %s)" % (case.name, ", ".join(sorted(case.needs()))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
