# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""What every check of a package asks of the program it holds: that it is
the program that was built, where the package builds nothing of its own,
and that, run from where the package puts it, it repairs an image and then
finds it correct. The table has already run on the program built; the same
bytes need no second table."""

import os

import cases
from harness import files


def check_program(report, what, runner, directory, built=None):
    """The packaged program RUNNER runs, in words WHAT: the same bytes as
    BUILT (where given), and, run twice in DIRECTORY on an image whose
    checksum is wrong, status 1 and then 0, the image repaired."""
    if built is not None:
        report.expect("%s is the program that was built" % what, files.read(runner.program),
                      files.read(built))
    image = os.path.join(directory, cases.IMG)
    files.write(image, cases.THREE)
    report.expect("%s, run twice: output and status of each" % what,
                  runner.run_batch(directory, [cases.Run([cases.IMG]), cases.Run([cases.IMG])]),
                  [(runner.expected_output([cases.WRONG]), 1),
                   (runner.expected_output([cases.ALREADY]), 0)])
    report.expect("the image, repaired", files.read(image), cases.THREE_REPAIRED)
