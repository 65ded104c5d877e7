#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""A POSIX build given what a user or a build machine may pass it: a device,
links, over-long paths, an empty path. Nothing may be created, and nothing
but the last byte of an image may change.

  python3 -m checks.bad_input RUNNER-OPTIONS --work DIR"""

import os

import cases
from harness import files
from harness.report import run_with_runner


def bad_input(report, runner, directory):
    image = os.path.join(directory, "image.bin")
    files.write(image, cases.THREE)
    os.symlink("image.bin", os.path.join(directory, "link.bin"))
    os.symlink("nowhere.bin", os.path.join(directory, "dangling.bin"))

    def outcome(path):
        return runner.run(directory, cases.Run([path]))

    def wanted(status, line):
        return runner.expected_output([line]), status

    report.expect("/dev/null, a device and no file: status 3", outcome("/dev/null"),
                  wanted(3, cases.NO_OPEN))
    report.expect("a link to an image repairs the image behind it", outcome("link.bin"),
                  wanted(1, cases.WRONG))
    report.expect("the image behind the link, repaired, the link still a link",
                  (files.read(image), os.path.islink(os.path.join(directory, "link.bin"))),
                  (cases.THREE_REPAIRED, True))
    report.expect("a dangling link: status 3", outcome("dangling.bin"), wanted(3, cases.NO_OPEN))
    # It names the image, which is correct by now: only its length refuses it.
    report.expect("a path to the image longer than the system allows (PATH_MAX): status 3",
                  outcome("./" * 3000 + "image.bin"), wanted(3, cases.NO_OPEN))
    report.expect("a name longer than the system allows (NAME_MAX): status 3",
                  outcome("n" * 300 + ".bin"), wanted(3, cases.NO_OPEN))
    report.expect("an empty path: status 3", outcome(""), wanted(3, cases.NO_OPEN))
    report.expect("nothing was created", sorted(os.listdir(directory)),
                  ["dangling.bin", "image.bin", "link.bin"])


if __name__ == "__main__":
    run_with_runner(__doc__, bad_input, "bad-input-")
