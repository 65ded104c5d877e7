#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""A fault that its mechanism never makes fails the case that asked for
it, so that no case of the table can pass without its fault. For each
mechanism of the runner, a case asks for a fault that its run cannot give
the mechanism a chance to make, on an image that is already correct: reads
shortened to 65,535 bytes, more than any read asks for, or a failed seek to
the last byte, which only a repair makes. The case must fail, and say that
the fault was never made.

  python3 -m checks.unmade_faults RUNNER-OPTIONS --work DIR"""

import shutil

import faults
import runners
from cases import ALREADY, IMG, THREE_REPAIRED, Case, Fault, Run
from harness import run_case
from harness.report import run_checks, runner_parser

UNMADE = {faults.FUSE: Fault(faults.SHORT_READS, 65535),
          faults.INT21: Fault(faults.SHORT_READS, 65535),
          faults.PRELOAD: Fault(faults.SEEK_ERROR)}


def unmade_faults(report, options, directory):
    mechanisms = sorted(runners.RUNNERS[options.runner].FAULTS_MADE)
    report.check("the runner has a mechanism that makes faults", bool(mechanisms), mechanisms,
                 "one or more")
    for mechanism in mechanisms:
        fault = UNMADE[mechanism]
        case = Case("unmade_" + mechanism, {IMG: THREE_REPAIRED},
                    [Run([IMG], 0, [ALREADY], fault=fault)])
        try:
            failures, _ = run_case.run_case(case, runners.make(options, case), mechanism,
                                            directory)
            said = "it passed" if not failures else "it failed otherwise: %s" % failures
        except faults.FaultNotMade as error:
            said = "never made: %s" % error
            # The case's directory, which a case keeps for a look, is looked at here.
            shutil.rmtree(error.directory, ignore_errors=True)
        report.check("%s, asked for %s that it cannot make: the case fails, the fault never "
                     "made" % (mechanism, fault.kind), said.startswith("never made"), said,
                     "never made")


def main():
    options = runner_parser(__doc__)
    options = options.parse_args()
    run_checks(unmade_faults, options, work=options.work, prefix="unmade-")


if __name__ == "__main__":
    main()
