#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""What CMake registers of the case table, asked when the tests are
configured, and the tests about the table itself:

  registry.py list RUNNER          a line per test: NAME CASE MECHANISM LABEL,
                                   for every case the runner realises (a case
                                   with a fault once per mechanism that makes it;
                                   - for no mechanism)
  registry.py unrealised RUNNER... a line per case that none of the runners
                                   realises: its name
  registry.py unsupported CASE RUNNER...
                                   the test of such a case: says what it needs
                                   and what the runners realise, and ends with
                                   UNSUPPORTED (77), which CTest shows as
                                   skipped; by design, so it is never a failure
  registry.py realised             every case is realised by a runner of some
                                   build, so that a need spelt wrong fails"""

import sys

import cases
import runners
from harness.report import SKIPPED, parser, run_checks

UNSUPPORTED = SKIPPED  # CTest's SKIP_RETURN_CODE, as for a skip


def tests(runner):
    for case in cases.CASES:
        for mechanism in runner.mechanisms(case):
            if mechanism is None:
                yield case.name, case.name, "-", "cases"
            else:
                yield "%s.%s" % (mechanism, case.name), case.name, mechanism, "faults"


def abilities(runner):
    """What a runner realises, in words: the needs it can meet, and the
    faults it makes, by mechanism."""
    faults = " and ".join("%s (%s)" % (", ".join(sorted(kinds)), mechanism)
                          for mechanism, kinds in sorted(runner.FAULTS.items()))
    return ", ".join(sorted(runner.CAN) + (["faults " + faults] if faults else [])) or "no need"


def unsupported(case, chosen):
    if len(chosen) == 1:
        can = abilities(chosen[0])
    else:
        can = "; ".join("%s: %s" % (runner.name, abilities(runner)) for runner in chosen)
    print("UNSUPPORTED: %s needs %s; the runners of this build (%s) realise %s" % (
        case.name, ", ".join(sorted(case.needs())),
        ", ".join(runner.name for runner in chosen), can))
    return UNSUPPORTED


def realised(report):
    for case in cases.CASES:
        by = [name for name, runner in sorted(runners.RUNNERS.items()) if runner.mechanisms(case)]
        report.check("%s is realised by a runner (%s)" % (case.name, ", ".join(by) or "none"),
                     bool(by), "needs %s, which no runner realises"
                     % ", ".join(sorted(case.needs())), "a runner that realises it")


def main():
    options = parser(__doc__)
    options.add_argument("what", choices=["list", "unrealised", "unsupported", "realised"])
    options.add_argument("names", nargs="*", help="a case's name, where asked for; runners")
    options = options.parse_args()
    if options.what == "realised":
        run_checks(realised)
    names = options.names[1:] if options.what == "unsupported" else options.names
    unknown = [name for name in names if name not in runners.RUNNERS]
    if unknown or not names:
        sys.exit("runners: %s (of %s)" % (", ".join(unknown) or "none given",
                                          ", ".join(sorted(runners.RUNNERS))))
    chosen = [runners.RUNNERS[name] for name in names]
    if options.what == "list":
        for test in tests(chosen[0]):
            print(" ".join(test))
    elif options.what == "unrealised":
        for case in cases.CASES:
            if not any(runner.mechanisms(case) for runner in chosen):
                print(case.name)
    else:
        return unsupported(cases.BY_NAME[options.names[0]], chosen)
    return 0


if __name__ == "__main__":
    sys.exit(main())
