# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""What every runner is: it runs the program of one build, in a directory,
for one run of a case or for a batch of argument lists, and gives back the
bytes of standard output and the exit status of each. It knows the newline
the build writes, so it builds the output a run must print, and it says
which needs of a case it can realise (CAN) and by which mechanism it makes
each fault (FAULTS); a case it cannot realise is not registered for it. It
says what of the program's operations reaches each layer below that logs
them (LOGS), runs a case with those logs (run_logged), and runs it held at
one operation, for a kill (hold)."""

import contextlib
import os
import subprocess
import tempfile

import faults
from harness import model
from harness.operations import Passage

TIMEOUT = 120  # seconds for one start of a program, emulator start included


class Runner:
    name = None
    newline = b"\n"
    POSITION_BITS = None  # the width of the build's file positions
    CAN = frozenset()  # the needs (Run.needs, Case.needs) realised as they stand
    FAULTS = {}        # mechanism -> the fault kinds it realises
    # The layers whose logs its runs have, and what reaches each (Passage);
    # for the host and Wine, the failing file system in pass-through.
    LOGS = {faults.FILE_SYSTEM_LOG: Passage()}
    HOLDS = faults.FILE_SYSTEM_LOG  # the layer that holds an operation, for a kill

    def __init__(self, options, case=None):
        self.program = os.path.abspath(options.program)
        self.emulator = list(options.emulator)
        self.helpers = options.helpers
        self.fuse_python = options.fuse_python
        self.env = None  # the environment its programs need, where it is not this one's

    @classmethod
    def fault_mechanisms(cls, fault, case):
        return [mechanism for mechanism, kinds in cls.FAULTS.items() if fault.kind in kinds]

    @classmethod
    def mechanisms(cls, case):
        """How this runner realises the case: [None] when nothing beyond its
        own abilities is needed, a mechanism per way it can make the case's
        fault, or [] when it cannot realise the case."""
        needs = {need for need in case.needs() if not need.startswith("fault ")}
        if not needs <= cls.CAN:
            return []
        return cls.fault_mechanisms(case.fault, case) if case.fault else [None]

    @classmethod
    def logs_for(cls, case):
        """The layers, of LOGS, whose logs a run of the case has."""
        return dict(cls.LOGS)

    def expected_output(self, lines, banner=True):
        """The exact bytes of a run that prints these lines."""
        return b"".join(text.encode() + self.newline
                        for text in (model.banner() if banner else []) + list(lines))

    def run(self, directory, run, mechanism=None):
        """(stdout, status) of one run of a case in the directory; a fault
        from the file system is made on a mount of the directory."""
        if mechanism == "fuse":
            with faults.failing_mount(directory, run.args[0], run.fault, self.fuse_python) as mount:
                return self.start(mount.path, run, None)
        return self.start(directory, run, mechanism)

    def run_logged(self, directory, run, mechanism=None):
        """(stdout, status, {layer: [Operation]}) of one run, on the failing
        file system (in pass-through, or with the case's fault), with its log
        and, where the runner gives one, the preloaded library's."""
        fault = run.fault if mechanism == "fuse" else None
        with faults.logging_mount(directory, image_of(run), fault, self.fuse_python) as (
                mount, logged):
            stdout, status = self.start(mount.path, run, None if fault else mechanism, mount.log)
        return stdout, status, {faults.FILE_SYSTEM_LOG: logged}

    @contextlib.contextmanager
    def hold(self, directory, run, operation, when):
        """Starts one run whose OPERATION-th operation on the image the
        failing file system holds, WHEN "before" it is made or "after";
        gives the hold (process: what a kill is aimed at; wait_held();
        release()), and ends the run afterwards."""
        with faults.failing_mount(directory, run.args[0], None, self.fuse_python,
                                  hold=(operation, when)) as mount:
            process = self.spawn(mount.path, run)
            try:
                yield FileSystemHold(process, mount)
            finally:
                if process.poll() is None:
                    mount.release()
                    process.kill()
                process.wait()

    def check_hold(self):
        """Missing where no operation can be held here."""
        faults.check_fuse()

    def held_operations(self, logs, image):
        """The operations that a hold counts, from a run's logs: those of the
        file system on the image."""
        return [op for op in logs[self.HOLDS] if op.path == "/" + image]

    def spawn(self, directory, run):
        """The program started for one run of plain arguments, not waited for."""
        raise NotImplementedError

    def run_batch(self, directory, argument_lists):
        """[(stdout, status)] for each argument list, run in the directory."""
        return [self.start(directory, model.Run(args), None) for args in argument_lists]

    def shell_command(self):
        """The program as a command of this machine, which a build recipe
        can name: through its emulator, where it has one."""
        return self.emulator + [self.program]

    def start(self, directory, run, mechanism, log=None):
        """(stdout, status) of one run; LOG: where the preloaded library,
        if the runner has one, adds its lines to the file system's."""
        raise NotImplementedError


class FileSystemHold:
    """A run that the failing file system holds at one operation."""

    def __init__(self, process, mount):
        self.process = process
        self.mount = mount

    def wait_held(self, timeout):
        """The file system's "held ..." line once it holds the operation;
        None if the program ended first."""
        return self.mount.wait_held(self.process, timeout)

    def release(self):
        self.mount.release()

    @staticmethod
    def asker(said):
        """The id of the process that asked for the held operation."""
        return int(said.split()[-1])


def image_of(run):
    """The name of the file a run names first, as a layer below takes its
    image; "-" where it names none."""
    return run.args[0] if run.args else "-"


def read_files(directory):
    """Every file of a folder, name -> bytes; its subfolders (an emulator's
    own) are left out."""
    files = {}
    for name in os.listdir(directory):
        path = os.path.join(directory, name)
        if not os.path.isdir(path):
            with open(path, "rb") as got:
                files[name] = got.read()
    return files


def write_batch(path, lines):
    """A batch file for cmd or COMMAND.COM: the lines, each ending in CR LF."""
    with open(path, "wb") as out:
        out.write("".join(line + "\r\n" for line in lines).encode())


def quote(argument):
    """One argument as the Microsoft C runtime's splitting gives it back:
    quoted where it holds a blank, a tab or a quote, backslashes before a
    quote doubled."""
    if argument and not any(c in argument for c in ' \t"'):
        return argument
    text, backslashes = '"', 0
    for c in argument:
        if c == "\\":
            backslashes += 1
            continue
        text += "\\" * (backslashes * 2 + 1 if c == '"' else backslashes) + c
        backslashes = 0
    return text + "\\" * (backslashes * 2) + '"'


def command_line(args):
    return " ".join(quote(argument) for argument in args)


def scratch_beside(directory, prefix):
    """A fresh folder next to the directory, for what a run needs beside it."""
    return tempfile.mkdtemp(prefix=prefix, dir=os.path.dirname(os.path.abspath(directory)))


def run_process(command, directory, env=None, stdout=subprocess.PIPE, timeout=TIMEOUT, **options):
    """Runs a command with no standard input, bounded in time: on the time
    limit subprocess kills it by its process id."""
    return subprocess.run(command, cwd=directory, env=env, stdin=subprocess.DEVNULL,
                          stdout=stdout, timeout=timeout, **options)
