#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""What CMake registers of the case table, asked as the tests are
configured (tests/CMakeLists.txt):

  registry.py list RUNNER          a line per test: NAME CASE MECHANISM LABELS
                                   TIMEOUT, for every case the runner realises
                                   (a case with a fault once per mechanism that
                                   makes it; - for no mechanism; LABELS joined
                                   by ,; TIMEOUT in seconds, - for the default)
  registry.py unrealised RUNNER... a line per case that none of the runners
                                   realises, with what it needs, then one per
                                   fault of a case that a runner leaves out of
                                   one of its mechanisms, with the reason, for
                                   configure to say

Both first make sure of the table: a case that no runner of any build
realises, a need or a fault spelt wrong among them, fails the configure."""

import sys

import cases
import faults
import runners
from harness.report import parser


def labels(runner, case, mechanism):
    """A test's labels: what it is (cases, faults), and what it cannot run
    without: a FUSE mount (fuse), a file that even root cannot write
    (read-only)."""
    found = ["faults" if mechanism else "cases"]
    if mechanism == faults.FUSE or (runner.LOGS_NEED_FUSE and runner.layers_for(case)):
        found.append("fuse")
    if case.readonly:
        found.append("read-only")
    return found


# A run given what is no file on a disk would wait for ever where the
# program read it: its test fails after this long, not after the default.
NOT_A_FILE_TIMEOUT = 300


def timeout(case):
    return str(NOT_A_FILE_TIMEOUT) if any(run.not_a_file for run in case.runs) else "-"


def tests(runner):
    for case in cases.CASES:
        for mechanism in runner.mechanisms(case):
            name = "%s.%s" % (mechanism, case.name) if mechanism else case.name
            yield (name, case.name, mechanism or "-", ",".join(labels(runner, case, mechanism)),
                   timeout(case))


def abilities(runner):
    """What a runner realises, in words: the needs it can meet, and the
    faults it makes, by mechanism."""
    made = " and ".join("%s (%s)" % (", ".join(sorted(kinds)), mechanism)
                        for mechanism, kinds in sorted(runner.FAULTS_MADE.items()))
    return ", ".join(sorted(runner.REALISES) + (["faults " + made] if made else [])) or "no need"


def needs(case):
    return (sorted(case.needs()) + (["fault " + case.fault.kind] if case.fault else [])
            + (["the known defect: " + case.known_defect] if case.known_defect else []))


def check_table():
    """Ends the process, saying which, where a case is realised by no runner."""
    lost = ["%s (needs %s)" % (case.name, ", ".join(needs(case))) for case in cases.CASES
            if not any(runner.mechanisms(case) for runner in runners.RUNNERS.values())]
    if lost:
        sys.exit("no runner of any build realises %s; the runners realise: %s" % (
            "; ".join(lost), "; ".join("%s: %s" % (name, abilities(runner))
                                       for name, runner in sorted(runners.RUNNERS.items()))))


def main():
    options = parser(__doc__)
    options.add_argument("what", choices=["list", "unrealised"])
    options.add_argument("runners", nargs="+", choices=sorted(runners.RUNNERS))
    options = options.parse_args()
    check_table()
    chosen = [runners.RUNNERS[name] for name in options.runners]
    if options.what == "list":
        for test in tests(chosen[0]):
            print(" ".join(test))
        return 0
    for case in cases.CASES:
        if not any(runner.mechanisms(case) for runner in chosen):
            print("%s: %s" % (case.name, ", ".join(needs(case))))
    for case in cases.CASES:
        for runner in chosen:
            for mechanism, reason in runner.dropped(case):
                print("%s by %s on %s, left out: %s" % (case.name, mechanism, runner.name, reason))
    return 0


if __name__ == "__main__":
    sys.exit(main())
