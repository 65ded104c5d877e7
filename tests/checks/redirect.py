#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""cmd sends the Windows program's output to a file: every line ends in
CR LF there too, and the image is repaired.

  python3 -m checks.redirect RUNNER-OPTIONS --work DIR"""

import os

import cases
from harness import files
from harness.report import run_with_runner


def redirect(report, runner, directory):
    image = os.path.join(directory, cases.IMG)
    files.write(image, cases.THREE)
    report.expect("output and status, redirected by cmd",
                  runner.run_batch(directory, [cases.Run([cases.IMG])])[0],
                  (runner.expected_output([cases.WRONG]), 1))
    report.expect("the image, repaired", files.read(image), cases.THREE_REPAIRED)


def main():
    run_with_runner(__doc__, redirect, "redirect-")


if __name__ == "__main__":
    main()
