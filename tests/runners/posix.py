# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""A Linux build, run directly or, when it is for another architecture,
through the emulator CMake names (qemu-ARCH -L /usr/TRIPLET ...); its shell
is sh."""

import contextlib
import dataclasses
import os
import pty
import shlex
import shutil
import stat
import subprocess
import threading

import faults
from faults import file_system, preload
from harness import model
from harness.operations import ReadsSeen
from harness.processes import wait_for
from harness.report import Missing
from runners.base import Runner, run_process, scratch_beside, start_process

# How the runner gives the program each setup of its standard streams that
# it realises: the descriptors it closes, or the file it opens for one.
CLOSED = {"stdout-closed": (1,), "stdout-stderr-closed": (1, 2), "all-closed": (0, 1, 2)}
OPENED = {"stdout-full": "/dev/full", "stdout-broken-pipe": None, "stdout-image": None,
          "stdin-image": None}
# What a FIFO, a terminal (as a line typed on it) or a process substitution
# given as the argument holds when the program opens it; a FIFO and a
# terminal must still hold it afterwards.
HELD = b"ROM\n"
# Each thing that is no file on a disk that the runner makes for an argument.
NOT_FILES = ("fifo", "process-substitution", "terminal", "null-device")


class PosixRunner(Runner):
    name = "posix"
    newline = b"\n"
    POSITION_BITS = 64  # _FILE_OFFSET_BITS=64 on every architecture
    REALISES = frozenset([model.LONG_NAMES, model.READ_ONLY_BY_MODE]
                         + [model.streams(setup) for setup in list(CLOSED) + list(OPENED)]
                         + [model.not_a_file(kind) for kind in NOT_FILES])
    # The moves of the file pointer, which no file system sees, are failed
    # by the preloaded library.
    FAULTS_MADE = {faults.FUSE: faults.made_by(faults.FUSE),
                   faults.PRELOAD: faults.made_by(faults.PRELOAD)}

    # Where no FUSE mount can be had, the preloaded library logs the
    # program's calls instead: they reach it as the program makes them.
    LAYERS = dict(Runner.LAYERS, **{faults.PRELOADED_LOG: ReadsSeen()})
    LOGS_NEED_FUSE = False
    SCRIPT = "run.sh"

    def __init__(self, options, case=None):
        super().__init__(options, case)
        self.interposer = options.interposer
        self.emulator_environment = options.emulator_environment

    def run_logged(self, directory, run, mechanism=None, image=None):
        try:
            return super().run_logged(directory, run, mechanism, image)
        except Missing as missing:
            if mechanism == faults.FUSE:
                raise
            print("no file system's log here (%s); the preloaded library's instead" % missing)
        folder = scratch_beside(directory, "log-")
        log = os.path.join(folder, "calls.log")
        open(log, "w").close()
        try:
            stdout, status = self.run_in(directory, run, mechanism, log, calls=True)
            operations = file_system.read_log(log)
            if run.streams == "stdin-image":
                # The library logs each path as the program named it.
                [image] = os.listdir(directory)
                operations = [dataclasses.replace(operation, path="/" + image)
                              if operation.path == "/dev/stdin" else operation
                              for operation in operations]
            return stdout, status, {faults.PRELOADED_LOG: operations}
        finally:
            shutil.rmtree(folder)

    def environment(self, fault, log=None, calls=False):
        if fault is None and log is None:
            return None
        if self.interposer is None:
            raise Missing("no preloaded library is named (--interposer), which logs the "
                          "program's calls where no file system's log can be had")
        return preload.environment(os.environ, self.interposer, fault, log, calls,
                                   self.emulator_environment)

    def show(self, directory, run, mechanism):
        lines = super().show(directory, run, mechanism)
        if mechanism == faults.PRELOAD:
            env = preload.environment({}, self.interposer or "LIBRARY", run.fault, None, False,
                                      self.emulator_environment)
            lines.append("with the preloaded library: " + " ".join(
                "%s=%s" % item for item in sorted(env.items())))
        return lines

    def spawn(self, directory, run):
        return start_process(self.emulator + [self.program] + run.args, directory,
                             stdout=subprocess.DEVNULL)

    def run_in(self, directory, run, mechanism, log=None, calls=False):
        assert run.command_line is None and run.held_open is None
        if run.not_a_file:
            return self.run_not_a_file(directory, run)
        fault = run.fault if mechanism == faults.PRELOAD else None
        stdout, setup, broken, given = subprocess.PIPE, None, None, None
        if run.streams in CLOSED:
            setup = close_standard(*CLOSED[run.streams])
        elif run.streams == "stdout-full":
            stdout = open(OPENED[run.streams], "wb")
        elif run.streams == "stdout-broken-pipe":
            reader, broken = os.pipe()
            os.close(reader)
            stdout = broken
        elif run.streams == "stdout-image":
            # quillfen IMAGE >> IMAGE, from a shell that could open it so
            # (as root's can, whatever the mode)
            stdout = open_to_append(os.path.join(directory, run.args[0]))
        elif run.streams == "stdin-image":
            # quillfen /dev/stdin < IMAGE, the case's one file
            [image] = os.listdir(directory)
            given = os.open(os.path.join(directory, image), os.O_RDONLY)
            setup = lambda: os.dup2(given, 0)
        try:
            done = run_process(self.emulator + [self.program] + run.args, directory,
                               env=self.environment(fault, log, calls), stdout=stdout,
                               stderr=subprocess.PIPE, setup=setup)
        finally:
            if given is not None:
                os.close(given)
            if broken is not None:
                os.close(broken)
            elif stdout is not subprocess.PIPE:
                stdout.close()
        self.stderr = done.stderr
        return done.stdout or b"", preload.program_status(done.returncode, fault)

    def run_not_a_file(self, directory, run):
        """(stdout, status) of the program given what NOT_FILES names; what
        a FIFO or a terminal held and no longer holds goes to disturbed."""
        command = self.emulator + [self.program]
        with made(run.not_a_file, directory) as (argument, still_held):
            if argument is None:
                # The shell makes a pipe, and names it /dev/fd/N.
                command = ["bash", "-c", 'exec "$@" <(printf "%s")'
                           % "".join("\\%03o" % byte for byte in HELD), "bash"] + command
            else:
                command.append(argument)
            done = run_process(command, directory, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
            left = still_held()
        if left is not None and left != HELD:
            self.disturbed = "the %s held %r, and holds %r after the run" % (
                run.not_a_file, HELD, left)
        self.stderr = done.stderr
        return done.stdout, done.returncode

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


def close_standard(*descriptors):
    return lambda: [os.close(descriptor) for descriptor in descriptors]


@contextlib.contextmanager
def made(kind, directory):
    """What NOT_FILES names, made beside the directory: (the path to give
    the program, or None where the shell makes it; a function that gives
    what a FIFO or a terminal still holds, or None for the others)."""
    if kind == "null-device":
        yield "/dev/null", lambda: None
    elif kind == "process-substitution":
        yield None, lambda: None
    elif kind == "fifo":
        folder = scratch_beside(directory, "fifo-")
        path = os.path.join(folder, "IMAGE.BIN")
        os.mkfifo(path)
        # A writer waits at the FIFO's open for a reader, as a build step
        # that writes into one does. Any open of the FIFO to read would let
        # it through, and what it wrote would go with the program's end: so
        # afterwards it must still be waiting, and a reader of the runner's
        # gets its bytes.
        writer = FifoWriter(path)
        try:
            yield path, writer.still_held
        finally:
            writer.release()
            shutil.rmtree(folder)
    elif kind == "terminal":
        # A line typed on the terminal, waiting to be read.
        master, slave = pty.openpty()
        os.write(master, HELD)
        try:
            yield os.ttyname(slave), lambda: read_what_is_there(slave)
        finally:
            os.close(slave)
            os.close(master)
    else:
        raise ValueError("the posix runner makes no %s" % kind)


def open_to_append(path):
    mode = os.stat(path).st_mode
    os.chmod(path, mode | stat.S_IWUSR)
    try:
        return open(path, "ab")
    finally:
        os.chmod(path, mode)


class FifoWriter:
    """A thread that opens a FIFO to write HELD into it, and waits in that
    open until a reader comes."""

    def __init__(self, path):
        self.path = path
        self.let_through = False
        self.thread = threading.Thread(target=self.write, daemon=True)
        self.thread.start()
        wait_for(self.waiting, "the FIFO's writer to wait at its open", 0.01)

    def write(self):
        descriptor = os.open(self.path, os.O_WRONLY)
        self.let_through = True
        try:
            os.write(descriptor, HELD)
        except BrokenPipeError:
            pass  # the reader that let it through has gone
        finally:
            os.close(descriptor)

    def waiting(self):
        with open("/proc/self/task/%d/wchan" % self.thread.native_id) as wchan:
            # The kernel's FIFO open, by the name it has had since Linux 2.6
            # and, where that one is inlined, its caller's.
            return wchan.read() in ("wait_for_partner", "fifo_open")

    def still_held(self):
        """HELD, where the writer still waits and gives it to the runner's
        reader; b"" where something let it through (it may not have run
        since: it no longer waits in the kernel's open)."""
        if self.let_through or not self.waiting():
            return b""
        return self.release()

    def release(self):
        if not self.thread.is_alive():
            return b""
        reader = os.open(self.path, os.O_RDONLY | os.O_NONBLOCK)
        try:
            self.thread.join()
            return read_what_is_there(reader)
        finally:
            os.close(reader)


def read_what_is_there(descriptor):
    """What can be read from the descriptor without waiting."""
    os.set_blocking(descriptor, False)
    try:
        return os.read(descriptor, 4096)
    except BlockingIOError:
        return b""
