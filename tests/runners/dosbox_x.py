# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""DOSBox-X, the WebAssembly build of the npm package "emulators" that
package-lock.json pins, run by the Node.js that CMake found (dosbox_x.js):
a second DOS, with the processors and the long file names that DOSBox 0.74
does not have. Its machine is set up for each case."""

import os
import subprocess

import faults
from faults import int21
from harness import model
from harness.processes import start_process
from harness.report import Missing
from runners.dos import DosRunner

DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dosbox_x.js")
# Where npm ci puts the package that package-lock.json pins.
EMULATORS = os.path.join(os.path.dirname(DRIVER), "node_modules", "emulators")
# Its cputype for each processor a case may need, and for the 80386 of every other.
CPU_TYPES = {None: "386", "286": "286", "8086": "8086"}
# The machine as DOSBox's (runners/dosbox.py): an S3 SVGA card and 4 MiB,
# XMS without EMS or UMBs, so that the two DOSes differ only where a case
# needs them to (the processor, long names) and where tests/README.md says.
CONFIG = "[dosbox]\nmachine=svga_s3\nmemsize=4\n"


class DosboxXRunner(DosRunner):
    name = "dosbox-x"
    # It shows DOS the read-only attribute of a file of mode 0444; for a case
    # of one, its file system lets every open through, as root's does, so
    # that only the program can refuse it.
    REALISES = DosRunner.REALISES | {model.LONG_NAMES, model.NO_LONG_NAMES,
                                     model.READ_ONLY_BY_MODE} | {
        model.processor(name) for name in CPU_TYPES if name}
    FAULTS_MADE = {faults.INT21: faults.made_by(faults.INT21)}

    def __init__(self, options, case=None):
        super().__init__(options, case)
        self.node = options.node
        self.cputype = CPU_TYPES[case.processor if case else None]
        self.lfn = case is None or case.long_names is not False
        self.as_root = case is not None and bool(case.read_only_mode)

    def session(self, directory, scratch):
        # On D:, which the driver copies whole into the emulator; it goes
        # with D:.
        config = os.path.join(scratch, "dosbox-x.conf")
        text = (CONFIG + "[cpu]\ncore=normal\ncputype=%s\ncycles=max\n"
                "[dos]\nlfn=%s\nxms=true\nems=false\numb=false\n"
                "[autoexec]\nmount c c\nmount d d\nc:\ncall d:\\run.bat\nexit\n"
                % (self.cputype, "true" if self.lfn else "false"))
        with open(config, "w") as out:
            out.write(text)
        permissions = ["--permissions=" + ("root" if self.as_root else "user")]
        return ([self.node, DRIVER] + permissions + [config, directory, scratch, int21.HELD],
                text)

    def spawn_session(self, directory, scratch):
        if not os.path.isdir(EMULATORS):
            raise Missing("the npm package emulators, whose DOSBox-X this runs, is not "
                          "installed: npm ci --prefix tests/runners")
        command, _ = self.session(directory, scratch)
        # The session runs inside one call of Node's: a kill is aimed at
        # this process.
        return start_process(command, scratch, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
