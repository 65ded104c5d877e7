# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""A Linux build, run directly or, when it is for another architecture,
through the emulator CMake names (qemu-ARCH -L /usr/TRIPLET ...); its shell
is sh."""

import os
import shlex
import shutil
import subprocess

import faults
from faults import failing_fs
from harness.operations import Passage
from harness.report import Missing
from runners.base import Runner, run_process, scratch_beside


def close_standard(*descriptors):
    return lambda: [os.close(descriptor) for descriptor in descriptors]


class PosixRunner(Runner):
    name = "posix"
    newline = b"\n"
    POSITION_BITS = 64  # _FILE_OFFSET_BITS=64 on every architecture
    CAN = frozenset({"long names", "streams stdout-closed", "streams stdout-stderr-closed",
                     "streams all-closed", "streams stdout-full", "streams stdout-broken-pipe"})
    # The moves of the file pointer, which no file system sees, are failed
    # by the preloaded library.
    FAULTS = {"fuse": failing_fs.FAULTS, "preload": frozenset(faults.SEEK_ORIGINS)}

    # Where no FUSE mount can be had, the preloaded library logs the
    # program's calls instead: they reach it as the program makes them.
    LOGS = dict(Runner.LOGS, **{faults.PRELOADED_LOG: Passage()})

    def __init__(self, options, case=None):
        super().__init__(options, case)
        self.interposer = options.interposer
        self.emulator_environment = options.emulator_environment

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
            env["QUILLFEN_FAULT"] = str(faults.SEEK_ORIGINS[fault.kind])
        if fault is None and log is None:
            return env
        if self.interposer is None:
            raise Missing("no preloaded library is named (--interposer), which logs the "
                          "program's calls where no file system's log can be had")
        # Through an emulator LD_PRELOAD would reach the emulator's own loader
        # too; its variable gives it to the program alone.
        if self.emulator_environment:
            env[self.emulator_environment] = "LD_PRELOAD=" + self.interposer
        else:
            env["LD_PRELOAD"] = self.interposer
        return env

    SCRIPT = "run.sh"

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
            done = run_process(command, directory, env=env, stdout=stdout,
                               stderr=subprocess.PIPE, preexec_fn=setup)
        finally:
            if broken is not None:
                os.close(broken)
            elif stdout is not subprocess.PIPE:
                stdout.close()
        self.stderr = done.stderr
        return done.stdout or b"", done.returncode

    def command_line(self, run):
        # Its arguments as sh quotes them: a program here has no command line
        # of its own.
        return shlex.join(run.args)

    def shell_program(self):
        return shlex.join(self.shell_command())

    def out(self, name):
        return "{out}/" + name

    def status_lines(self, name):
        return ["echo $? > %s" % self.out(name)]

    def set_line(self, variable, value):
        return "export %s=%s" % (variable, shlex.quote(value))

    def call_line(self, script, arguments):
        return "sh %s %s" % (self.out(script), shlex.join(arguments))

    def write_script(self, scratch, lines):
        script = os.path.join(scratch, self.SCRIPT)
        with open(script, "w") as out:
            out.write("".join(line.replace("{out}", shlex.quote(scratch)) + "\n"
                              for line in lines))
        return script

    def script_command(self, script):
        return ["sh", script]
