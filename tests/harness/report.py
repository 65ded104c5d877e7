# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The results of a check script: each check prints "ok: WHAT", or
"FAIL: WHAT" with what it got and what it wanted; the script's status is 1
if any failed."""

import argparse
import os
import shutil
import sys
import tempfile


class Report:
    def __init__(self):
        self.failed = 0

    def expect(self, what, got, want):
        """Passes when got equals want."""
        return self.check(what, got == want, got, want)

    def check(self, what, passed, got, want):
        """Passes when passed is true; got and want say what was seen and
        what was asked for, in words or values."""
        if passed:
            print("ok: %s" % what)
        else:
            self.failed += 1
            print("FAIL: %s\n  got:    %s\n  wanted: %s" % (what, shown(got), shown(want)))
        return passed

    def status(self):
        return 1 if self.failed else 0


def shown(value):
    """A value as a failure shows it: bytes past 64 are cut, in hex."""
    if isinstance(value, (bytes, bytearray)) and len(value) > 64:
        return "%d bytes, %s..." % (len(value), bytes(value[:64]).hex())
    return repr(value)


def parser(doc):
    return argparse.ArgumentParser(description=doc,
                                   formatter_class=argparse.RawDescriptionHelpFormatter)


def run_checks(checks, *arguments, work=None, prefix="check-"):
    """Runs checks(report, *arguments[, directory]) and exits with the
    report's status; with WORK, in a fresh folder under it that is removed
    when every check passed and kept for a look otherwise."""
    report = Report()
    directory = None
    if work is not None:
        os.makedirs(work, exist_ok=True)
        directory = tempfile.mkdtemp(prefix=prefix, dir=work)
        arguments += (directory,)
    checks(report, *arguments)
    if directory is not None:
        if report.failed:
            print("left for a look: " + directory)
        else:
            shutil.rmtree(directory)
    sys.exit(report.status())
