# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""What every runner is: it runs the program of one build in a directory,
for one run of a case or for a batch of runs, and gives back the bytes of
standard output and the exit status of each. It knows the newline the build
writes, so it builds the output a run must print; it says which needs of a
case it realises (REALISES) and by which mechanism it makes each fault
(FAULTS_MADE), and a case it cannot realise is not registered for it. It says
which layers below the program log its runs, and which reads each sees
(LAYERS); it runs a case with those logs (run_logged), and runs it held at one
operation, for a kill (hold).

Every runner also has the build's own shell (sh, cmd, COMMAND.COM), for the
checks that need more than the program alone: run_shell runs lines of it as
one script and gives back the files the script wrote, screen runs them on a
console and gives back what the console shows. The lines come from the
runner too (program_line, status_lines, set_line, call_line, out), so that a
check never needs to know which runner it has."""

import contextlib
import os
import shlex
import shutil
import signal
import subprocess
import tempfile

import faults
from faults import file_system
from harness import model
from harness.operations import ReadsSeen
from harness.processes import run_process, start_process, wait_for
from harness.report import Missing, need_program

COLUMNS, ROWS = 80, 25  # a console as DOS's text screen has it
DEVICE_NAMES = ("NUL", "CON")  # of model.NOT_FILES: names that DOS and Windows give devices


class Runner:
    name = None
    newline = b"\n"
    POSITION_BITS = None  # the width of the build's file positions
    REALISES = frozenset()  # the needs (model.NEEDS) it realises as they stand
    FAULTS_MADE = {}  # mechanism (faults.MECHANISMS) -> the fault kinds it makes by it
    # The layers whose logs its runs have, and which reads each sees; for
    # the host and Wine, the failing file system in pass-through.
    LAYERS = {faults.FILE_SYSTEM_LOG: ReadsSeen()}
    HOLDING_LAYER = faults.FILE_SYSTEM_LOG  # the layer that holds an operation, for a kill
    LOGS_NEED_FUSE = True  # whether its runs have logs only on a FUSE mount
    SCRIPT = None      # the name of the shell's script in its scratch folder

    def __init_subclass__(cls, **options):
        """A need or a fault that no case can ask for, spelt wrong, fails
        as the runner is defined, and so as the tests are registered."""
        super().__init_subclass__(**options)
        unknown = sorted(cls.REALISES - model.NEEDS)
        for mechanism, kinds in cls.FAULTS_MADE.items():
            made = faults.MECHANISMS.get(mechanism, frozenset())
            unknown += ["%s by %s" % (kind, mechanism) for kind in sorted(kinds - made)]
        for mechanism, defects in cls.KNOWN_DEFECTS.items():
            unknown += ["the known defect %r by %s" % (defect, mechanism)
                        for defect in sorted(defects - model.KNOWN_DEFECTS)]
        if unknown:
            raise ValueError("the %s runner names what no case asks for: %s (harness/model.py "
                             "and faults/__init__.py have the words)" % (cls.name,
                                                                        ", ".join(unknown)))

    def __init__(self, options, case=None):
        self.program = os.path.abspath(options.program)
        self.emulator = list(options.emulator)
        self.helpers = options.helpers
        self.fuse_python = options.fuse_python
        self.env = None  # the environment its programs need, where it is not this one's
        # What the latest run wrote to standard error, where the runner can
        # tell (None where it cannot: a DOS program's goes to the emulator's
        # screen, and a Windows program's is shared with Wine's own).
        self.stderr = None
        # What the latest run took that it must have left alone, in words:
        # the bytes that the FIFO or the terminal it was given held.
        self.disturbed = None

    # mechanism -> the known defects (model.KNOWN_DEFECTS) of the platform
    # below it: a case that holds one (Case.known_defect) runs by that
    # mechanism alone, and expects what the platform does.
    KNOWN_DEFECTS = {}

    @classmethod
    def left_out(cls, fault, case):
        """mechanism -> why this runner does not make the case's fault by it,
        for each mechanism it has whose kinds hold the fault's, but whose
        platform does not pass it on (FAULTS_MADE's left_out), or not with
        the case's values."""
        return {mechanism: kinds.left_out[fault.kind]
                for mechanism, kinds in cls.FAULTS_MADE.items()
                if fault.kind in getattr(kinds, "left_out", {})}

    @classmethod
    def fault_mechanisms(cls, fault, case):
        left_out = cls.left_out(fault, case)
        if case.known_defect:
            return [mechanism for mechanism, defects in cls.KNOWN_DEFECTS.items()
                    if case.known_defect in defects]
        return [mechanism for mechanism, kinds in cls.FAULTS_MADE.items()
                if fault.kind in kinds and mechanism not in left_out]

    @classmethod
    def mechanisms(cls, case):
        """How this runner realises the case: [None] when nothing beyond its
        own abilities is needed, a mechanism per way it can make the case's
        fault, or [] when it cannot realise the case."""
        if not case.needs() <= cls.REALISES:
            return []
        if case.known_defect and not case.fault:
            return []
        return cls.fault_mechanisms(case.fault, case) if case.fault else [None]

    @classmethod
    def dropped(cls, case):
        """[(mechanism, reason)] for each mechanism of this runner that the
        case's fault is left out of, where the runner realises the rest."""
        if not case.fault or case.known_defect or not case.needs() <= cls.REALISES:
            return []
        return sorted(cls.left_out(case.fault, case).items())

    @classmethod
    def layers_for(cls, case):
        """The layers, of LAYERS, whose logs a run of the case has."""
        return dict(cls.LAYERS)

    def expected_output(self, lines, banner=True):
        """The exact bytes of a run that prints these lines."""
        return b"".join(text.encode() + self.newline
                        for text in (model.banner() if banner else []) + list(lines))

    def helper(self, name):
        """A helper program built for the target (programs/), by its file name."""
        return os.path.join(self.helpers, name)

    def arguments(self, run):
        """The run's arguments; where it names no file, the device's name
        (NUL, CON), for a runner whose system has it."""
        return [run.not_a_file] if run.not_a_file in DEVICE_NAMES else run.args

    def command_line(self, run):
        """What a run gives the program after its name: its raw command line,
        where quoting is the point, or else its arguments quoted as the
        Microsoft C runtime splits them."""
        return (run.command_line if run.command_line is not None
                else command_line(self.arguments(run)))

    def run(self, directory, run, mechanism=None):
        """(stdout, status) of one run of a case in the directory; a fault
        from the file system is made on a mount of the directory."""
        if mechanism == faults.FUSE:
            with file_system.failing_mount(directory, run.args[0], run.fault,
                                           self.fuse_python) as mount:
                return self.run_in(mount.path, run, None)
        return self.run_in(directory, run, mechanism)

    def run_logged(self, directory, run, mechanism=None, image=None):
        """(stdout, status, {layer: [Operation]}) of one run, on the failing
        file system (in pass-through, or with the case's fault), with its log
        and, where the runner gives one, the preloaded library's. IMAGE: the
        file that the run works on, where it names none."""
        fault = run.fault if mechanism == faults.FUSE else None
        with file_system.logging_mount(directory, image or run.args[0], fault,
                                       self.fuse_python) as (mount, logged):
            stdout, status = self.run_in(mount.path, run, None if fault else mechanism, mount.log)
        return stdout, status, {faults.FILE_SYSTEM_LOG: logged}

    @contextlib.contextmanager
    def hold(self, directory, run, operation, when):
        """Starts one run whose OPERATION-th operation on the image the
        failing file system holds, WHEN "before" it is made or "after";
        gives the hold (process: what a kill is aimed at; wait_held();
        release()), and ends the run afterwards."""
        with file_system.failing_mount(directory, run.args[0], None, self.fuse_python,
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
        file_system.check_fuse(self.fuse_python)

    def held_operations(self, logs, image):
        """The operations that a hold counts, from a run's logs: those of the
        file system on the image; Missing where the run had no mount to log
        them (the device opens, but the mount is refused)."""
        if self.HOLDING_LAYER not in logs:
            raise Missing("no FUSE file system could be mounted here to hold an operation in "
                          "(the run was logged by %s); %s"
                          % (", ".join(logs) or "nothing", file_system.FUSE_NEEDS))
        return [op for op in logs[self.HOLDING_LAYER] if op.path == "/" + image]

    def show(self, directory, run, mechanism):
        """What one run of a case runs, in lines for the eye (run_case
        --show): the program's line, and the fault's mechanism with its
        arguments; each runner adds its own (its emulator, its shell)."""
        lines = ["the program: " + self.program_line(run)]
        if mechanism == faults.FUSE:
            lines.append("under the failing file system: %s %s BACKING MOUNT %s %s" % (
                self.fuse_python or "python3", file_system.PROGRAM, run.args[0],
                " ".join(faults.arguments(run.fault))))
        if run.fault:
            lines.append("the fault: %s (%s), by %s" % (
                run.fault, faults.KIND_TABLE[run.fault.kind].meaning, mechanism))
        return lines

    def spawn(self, directory, run):
        """The program started for one run of plain arguments, not waited for."""
        raise NotImplementedError

    def run_batch(self, directory, runs):
        """[(stdout, status)] for each run (model.Run), in the directory."""
        return [self.run_in(directory, run, None) for run in runs]

    def shell_command(self):
        """The program as a command of this machine, which a build recipe
        can name: through its emulator, where it has one."""
        return self.emulator + [self.program]

    def run_in(self, directory, run, mechanism, log=None):
        """(stdout, status) of one run; LOG: where the preloaded library,
        if the runner has one, adds its lines to the file system's."""
        raise NotImplementedError

    # The lines of a script of the build's shell.

    def program_line(self, run):
        """The line that starts the program as the run says."""
        return "%s %s" % (self.shell_program(), self.command_line(run))

    def shell_program(self):
        """The program as a line of the shell names it."""
        raise NotImplementedError

    def out(self, name):
        """A file of the script's scratch folder, as a line names it."""
        raise NotImplementedError

    def redirected(self, line, name):
        """The line, its standard output going to the scratch folder's file NAME."""
        return "%s > %s" % (line, self.out(name))

    def status_lines(self, name):
        """Lines that write the exit status of the line before them, in
        decimal, to the scratch folder's file NAME."""
        raise NotImplementedError

    def read_status(self, files, name):
        """The status that status_lines wrote to NAME, from run_shell's files."""
        return int(files[name].strip())

    def set_line(self, variable, value):
        """The line that sets an environment variable for the lines after it."""
        return "SET %s=%s" % (variable, value)

    def call_line(self, script, arguments):
        """The line that runs another script of the shell, a tool given to
        run_shell, with the arguments; its status is the script's."""
        raise NotImplementedError

    # Running a script.

    def run_shell(self, directory, lines, tools=()):
        """Runs the lines as one script of the build's shell, in one start,
        with the directory as the current one and the tools (files of this
        machine: programs, scripts) in a scratch folder beside it; gives
        back every file of the scratch folder afterwards, name -> bytes."""
        with self.scratch(directory, tools) as scratch:
            self.start_shell(directory, scratch, lines)
            return read_files(scratch)

    def run_commands(self, directory, lines, tools=()):
        """Runs each line with its standard output to a file of its own, in
        one script; (stdout bytes, status) for each."""
        return self.run_commands_and_files(directory, lines, tools)[0]

    def commands_script(self, lines):
        """The script's lines that run each line with its standard output to
        the scratch folder's Rn.OUT and its status to Rn.ST."""
        text = []
        for number, line in enumerate(lines):
            text.append(self.redirected(line, "R%d.OUT" % number))
            text += self.status_lines("R%d.ST" % number)
        return text

    def run_commands_and_files(self, directory, lines, tools=()):
        """run_commands' results, and every file the script left, as run_shell gives them."""
        found = self.run_shell(directory, self.commands_script(lines), tools)
        return [(found["R%d.OUT" % number], self.read_status(found, "R%d.ST" % number))
                for number in range(len(lines))], found

    def screen(self, directory, lines, tools=()):
        """Runs the lines as run_shell does, but on a console of COLUMNS by
        ROWS that starts blank; gives back what the console shows afterwards,
        its rows with the blanks at their ends removed, and the files."""
        with self.scratch(directory, tools) as scratch:
            rows = terminal_rows(self.script_command(self.write_script(scratch, lines)),
                                 directory, self.env, os.path.join(scratch, "ENDED"))
            return rows, read_files(scratch)

    @contextlib.contextmanager
    def scratch(self, directory, tools):
        """A fresh folder beside the directory with the tools in it, under
        the names tool_name gives them; removed afterwards."""
        folder = scratch_beside(directory, (self.name or "shell") + "-")
        try:
            for tool in tools:
                shutil.copy(tool, os.path.join(folder, self.tool_name(tool)))
            yield folder
        finally:
            shutil.rmtree(folder)

    def tool_name(self, tool):
        return os.path.basename(tool)

    def start_shell(self, directory, scratch, lines):
        """Runs the script of the lines, the directory the current one."""
        run_process(self.script_command(self.write_script(scratch, lines)), directory,
                    env=self.env, stdout=subprocess.DEVNULL)

    def write_script(self, scratch, lines):
        """The script of the lines in the scratch folder, where out() names
        its files; its path."""
        raise NotImplementedError

    def script_command(self, script):
        """The command of this machine that runs the script."""
        raise NotImplementedError


def terminal_rows(command, directory, env, ended):
    """The rows of a terminal (tmux) in which the command ran, once the file
    ENDED is there. The terminal's line then waits, for a capture-pane, for
    as long as this process lives; the shell in it and what it started are
    stopped by their process group, then tmux."""
    extra = {name: value for name, value in (env or {}).items() if os.environ.get(name) != value}
    line = "cd %s && env %s %s; touch %s; while kill -0 %d 2>/dev/null; do sleep 1; done" % (
        shlex.quote(directory), " ".join("%s=%s" % (name, shlex.quote(value))
                                         for name, value in extra.items()),
        " ".join(shlex.quote(word) for word in command), shlex.quote(ended), os.getpid())
    server = [need_program("tmux", "tmux"), "-L", "quillfen-screen-%d" % os.getpid()]
    # tmux runs the line with $SHELL, or else the user's login shell, which
    # for an account such as nobody is nologin: the line is sh's.
    run_process(server + ["-f", "/dev/null", "new-session", "-d", "-x", str(COLUMNS), "-y",
                          str(ROWS), line], check=True, stdout=None,
                env=dict(os.environ, SHELL="/bin/sh"))
    pane = int(run_process(server + ["display-message", "-p", "#{pane_pid}"], check=True,
                           text=True).stdout)
    try:
        wait_for(lambda: os.path.exists(ended), "the program in the terminal to end (%s made)"
                 % ended, 0.1)
        shown = run_process(server + ["capture-pane", "-p"], check=True, text=True).stdout
    finally:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(pane, signal.SIGKILL)
        run_process(server + ["kill-server"], stdout=None, stderr=subprocess.DEVNULL)
    rows = [row.rstrip() for row in shown.split("\n")][:ROWS]
    return rows + [""] * (ROWS - len(rows))


class FileSystemHold:
    """A run that the failing file system holds at one operation."""

    def __init__(self, process, mount):
        self.process = process
        self.mount = mount

    def wait_held(self):
        """The file system's "held ..." line once it holds the operation;
        None where the program ended and can reach it no more."""
        return self.mount.wait_held(self.process)

    def release(self):
        self.mount.release()

    @staticmethod
    def asker(said):
        """The id of the task (a thread's, or a process's own) that asked
        for the held operation."""
        return int(said.split()[-1])


HELPER_FAILED = 100  # a helper program's own failures end with this status or above


def program_status(helper, status):
    """The status of the program that HELPER (programs/) ran; an error
    where the status is one of the helper's own failures."""
    if helper is not None and status >= HELPER_FAILED:
        raise RuntimeError("%s failed with its own status %d (its source, in tests/programs/, "
                           "says which)" % (helper, status))
    return status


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


__all__ = ["Runner", "run_process", "start_process", "write_batch", "quote", "command_line"]
