# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The results of a check script: each check prints "ok: WHAT", or
"FAIL: WHAT" with what it got and what it wanted; the script's status is 1
if any failed. A test whose environment lacks what it needs (a device, a
privilege, a file attribute) raises Missing, and ends as skipped: one line
"SKIPPED: why, and how to get it", and status SKIPPED, which CTest takes for
a skip. Where QUILLFEN_NO_SKIPS is set (the project's own CI), a skip is a
failure instead: there every capability is an install step."""

import argparse
import os
import shutil
import sys
import tempfile


SKIPPED = 77  # the SKIP_RETURN_CODE of every test


class Missing(Exception):
    """The environment lacks a capability the test needs; the message says
    which, and how to get it."""


def need_program(name, package):
    """The program's path on the PATH; Missing where there is none."""
    found = shutil.which(name)
    if not found:
        raise Missing("there is no %s here (Debian: %s)" % (name, package))
    return found


def skips_allowed():
    return not os.environ.get("QUILLFEN_NO_SKIPS")


def skip(reason):
    """Ends the process as a skipped test, or as a failed one where skips
    are not allowed."""
    if not skips_allowed():
        print("FAIL: this run allows no skip (QUILLFEN_NO_SKIPS), and the test would skip: "
              + str(reason), flush=True)
        sys.exit(1)
    print("SKIPPED: " + str(reason), flush=True)
    sys.exit(SKIPPED)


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
    """A value as a failure shows it: bytes past 64, inside a tuple or a
    list too, are cut and shown in hex."""
    if isinstance(value, (tuple, list)):
        inner = ", ".join(shown(item) for item in value)
        return "(%s)" % inner if isinstance(value, tuple) else "[%s]" % inner
    if isinstance(value, (bytes, bytearray)) and len(value) > 64:
        return "<%d bytes: %s...>" % (len(value), bytes(value[:64]).hex())
    return repr(value)


def parser(doc):
    return argparse.ArgumentParser(description=doc,
                                   formatter_class=argparse.RawDescriptionHelpFormatter)


def runner_parser(doc, runner_required=True):
    """A parser of the runner's options and --work, the folder under which
    a check makes its own."""
    import runners

    options = parser(doc)
    runners.add_options(options, runner_required)
    options.add_argument("--work", required=True)
    return options


def run_with_runner(doc, checks, prefix, *extra):
    """The whole of a check that runs through a runner, in a fresh folder
    under --work: checks(report, runner, *values of the EXTRA options,
    folder); each of EXTRA is (option, type, default)."""
    import runners

    options = runner_parser(doc)
    for name, kind, default in extra:
        options.add_argument(name, type=kind, default=default)
    options = options.parse_args()
    values = [getattr(options, name.lstrip("-").replace("-", "_")) for name, _, _ in extra]
    run_checks(checks, runners.make(options), *values, work=options.work, prefix=prefix)


def run_with_options(doc, checks, *names):
    """The whole of a check that takes only the named options, each
    required: checks(report, *their values, in that order)."""
    options = parser(doc)
    for name in names:
        options.add_argument("--" + name, required=True)
    options = options.parse_args()
    run_checks(checks, *(getattr(options, name) for name in names))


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
    try:
        checks(report, *arguments)
    except Missing as missing:
        # What failed before the check found it could not go on still fails.
        if not report.failed:
            if directory is not None:
                shutil.rmtree(directory)
            skip(missing)
        print("and then it could not go on: %s" % missing)
    if directory is not None:
        if report.failed:
            print("left for a look: " + directory)
        else:
            shutil.rmtree(directory)
    sys.exit(report.status())
