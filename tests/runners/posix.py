# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""A Linux build, run directly or, when it is for another architecture,
through the emulator CMake names (qemu-ARCH -L /usr/TRIPLET)."""

import os
import subprocess

from runners.base import Runner, run_process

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

    def __init__(self, options, case=None):
        super().__init__(options, case)
        self.interposer = options.interposer

    def environment(self, fault, log=None):
        env = dict(os.environ)
        if log is not None:
            env["QUILLFEN_LOG"] = log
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

    def start(self, directory, run, mechanism, log=None):
        assert run.command_line is None and run.hold is None
        command = self.emulator + [self.program] + run.args
        env = self.environment(run.fault if mechanism == "preload" else None, log)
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
