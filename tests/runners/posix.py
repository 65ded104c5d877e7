# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""A Linux build, run directly or, when it is for another architecture,
through the emulator CMake names (qemu-ARCH -L /usr/TRIPLET)."""

import os
import shutil
import subprocess

import faults
from harness.operations import Passage
from harness.report import Missing
from runners.base import Runner, run_process, scratch_beside

# The calls no file system sees, failed by the preloaded library.
PRELOADED = {"position_error": "position", "seek_error": "seek", "end_error": "end"}


def close_standard(*descriptors):
    return lambda: [os.close(descriptor) for descriptor in descriptors]


class PosixRunner(Runner):
    name = "posix"
    newline = b"\n"
    POSITION_BITS = 64  # _FILE_OFFSET_BITS=64 on every architecture
    CAN = frozenset({"long names", "streams stdout-closed", "streams stdout-stderr-closed",
                     "streams all-closed", "streams stdout-full", "streams stdout-broken-pipe"})
    FAULTS = {"fuse": {"read_error", "early_end", "short_reads", "write_error", "write_zero"},
              "preload": set(PRELOADED)}

    # Where no FUSE mount can be had, the preloaded library logs the
    # program's calls instead: they reach it as the program makes them.
    LOGS = dict(Runner.LOGS, **{faults.PRELOADED_LOG: Passage()})

    def __init__(self, options, case=None):
        super().__init__(options, case)
        self.interposer = options.interposer

    def run_logged(self, directory, run, mechanism=None):
        try:
            return super().run_logged(directory, run, mechanism)
        except Missing as missing:
            if mechanism == "fuse":
                raise
            print("no file system's log here (%s); the preloaded library's instead" % missing)
        folder = scratch_beside(directory, "log-")
        log = os.path.join(folder, "calls.log")
        open(log, "w").close()
        try:
            stdout, status = self.start(directory, run, mechanism, log, calls=True)
            return stdout, status, {faults.PRELOADED_LOG: faults.read_log(log)}
        finally:
            shutil.rmtree(folder)

    def environment(self, fault, log=None, calls=False):
        env = dict(os.environ)
        if log is not None:
            env["QUILLFEN_LOG"] = log
        if calls:
            env["QUILLFEN_LOG_CALLS"] = "1"
        if fault is not None:
            env["QUILLFEN_FAULT"] = PRELOADED[fault.kind]
        if fault is not None or log is not None:
            # Under qemu-user LD_PRELOAD would reach qemu's own loader too;
            # QEMU_SET_ENV gives it to the program alone.
            if self.emulator and os.path.basename(self.emulator[0]).startswith("qemu-"):
                env["QEMU_SET_ENV"] = "LD_PRELOAD=" + self.interposer
            else:
                env["LD_PRELOAD"] = self.interposer
        return env

    def spawn(self, directory, run):
        return subprocess.Popen(self.emulator + [self.program] + run.args, cwd=directory,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)

    def start(self, directory, run, mechanism, log=None, calls=False):
        assert run.command_line is None and run.hold is None
        command = self.emulator + [self.program] + run.args
        env = self.environment(run.fault if mechanism == "preload" else None, log, calls)
        stdout, setup, broken = subprocess.PIPE, None, None
        if run.streams == "stdout-closed":
            setup = close_standard(1)
        elif run.streams == "stdout-stderr-closed":
            setup = close_standard(1, 2)
        elif run.streams == "all-closed":
            setup = close_standard(0, 1, 2)
        elif run.streams == "stdout-full":
            stdout = open("/dev/full", "wb")
        elif run.streams == "stdout-broken-pipe":
            reader, broken = os.pipe()
            os.close(reader)
            stdout = broken
        try:
            done = run_process(command, directory, env=env, stdout=stdout, preexec_fn=setup)
        finally:
            if broken is not None:
                os.close(broken)
            elif stdout is not subprocess.PIPE:
                stdout.close()
        return done.stdout or b"", done.returncode
