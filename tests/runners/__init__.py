# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""How each build of quillfen is run: one runner per way of running it, each
with the same interface (runners/base.py), made by one factory from the
options that CMake passes (add_options)."""

import argparse

from runners.base import Runner
from runners.dosbox import DosboxRunner
from runners.dosbox_x import DosboxXRunner
from runners.posix import PosixRunner
from runners.wine import WineRunner

RUNNERS = {runner.name: runner for runner in (PosixRunner, WineRunner, DosboxRunner, DosboxXRunner)}


def add_options(parser, required=True):
    """The options that say which runner runs which program (REQUIRED, but
    for a script that needs a runner for only some of its checks), and what
    CMake knows that it needs: how a program of the build is started
    (CMAKE_CROSSCOMPILING_EMULATOR, one --emulator per word), and the
    helper programs and tools built or found for it."""
    parser.add_argument("--runner", required=required, choices=sorted(RUNNERS))
    parser.add_argument("--program", required=required, help="the quillfen program to run")
    parser.add_argument("--emulator", action="append", default=[],
                        help="one word of the command that starts a program of the build")
    parser.add_argument("--emulator-environment",
                        help="the variable through which the emulator gives the program alone "
                        "an environment variable, NAME=VALUE (qemu-user: QEMU_SET_ENV)")
    parser.add_argument("--helpers", help="where the helper programs built for the target are")
    parser.add_argument("--wineprefix", help="the Wine prefix of this test run")
    parser.add_argument("--interposer", help="the preloaded fault library")
    parser.add_argument("--fuse-python", help="the python3 that runs the failing file system")
    parser.add_argument("--node", help="Node.js, for DOSBox-X")


def make(options, case=None):
    """The runner the options name, set up for the case where its machine
    depends on it (DOSBox-X's processor and long file names)."""
    return RUNNERS[options.runner](options, case)


def for_program(runner, program, **options):
    """A runner for a program outside the build tree (an installed one):
    every option of add_options at its default, but those given."""
    parser = argparse.ArgumentParser()
    add_options(parser, required=False)
    values = vars(parser.parse_args([]))
    unknown = set(options) - set(values)
    if unknown:
        raise ValueError("no runner option %s (add_options has them)"
                         % ", ".join(sorted(unknown)))
    values.update(options, runner=runner, program=program)
    return make(argparse.Namespace(**values))


__all__ = ["Runner", "RUNNERS", "add_options", "for_program", "make"]
