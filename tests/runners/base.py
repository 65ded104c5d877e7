# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""What every runner is: it runs the program of one build, in a directory,
for one run of a case or for a batch of runs, and gives back the bytes of
standard output and the exit status of each. It knows the newline the build
writes, so it builds the output a run must print, and it says which needs of
a case it can realise (CAN) and by which mechanism it makes each fault
(FAULTS); a case it cannot realise is not registered for it. It says what of
the program's operations reaches each layer below that logs them (LOGS),
runs a case with those logs (run_logged), and runs it held at one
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
import time

import faults
from harness import model
from harness.operations import Passage
from harness.report import Missing, need_program

TIMEOUT = 120  # seconds for one start of a program, emulator start included
COLUMNS, ROWS = 80, 25  # a console as DOS's text screen has it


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
    SCRIPT = None      # the name of the shell's script in its scratch folder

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

    def helper(self, name):
        """A helper program built for the target (programs/), by its file name."""
        return os.path.join(self.helpers, name)

    def command_line(self, run):
        """What a run gives the program after its name: its raw command line,
        where quoting is the point, or else its arguments quoted as the
        Microsoft C runtime splits them."""
        return run.command_line if run.command_line is not None else command_line(run.args)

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
        faults.check_fuse(self.fuse_python)

    def held_operations(self, logs, image):
        """The operations that a hold counts, from a run's logs: those of the
        file system on the image; Missing where the run had no mount to log
        them (the device opens, but the mount is refused)."""
        if self.HOLDS not in logs:
            raise Missing("no FUSE file system could be mounted here to hold an operation in "
                          "(the run was logged by %s); %s" % (", ".join(logs) or "nothing",
                                                              faults.FUSE_NEEDS))
        return [op for op in logs[self.HOLDS] if op.path == "/" + image]

    def spawn(self, directory, run):
        """The program started for one run of plain arguments, not waited for."""
        raise NotImplementedError

    def run_batch(self, directory, runs):
        """[(stdout, status)] for each run (model.Run), in the directory."""
        return [self.start(directory, run, None) for run in runs]

    def shell_command(self):
        """The program as a command of this machine, which a build recipe
        can name: through its emulator, where it has one."""
        return self.emulator + [self.program]

    def start(self, directory, run, mechanism, log=None):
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

    def run_shell(self, directory, lines, tools=(), timeout=TIMEOUT):
        """Runs the lines as one script of the build's shell, in one start,
        with the directory as the current one and the tools (files of this
        machine: programs, scripts) in a scratch folder beside it; gives
        back every file of the scratch folder afterwards, name -> bytes."""
        with self.scratch(directory, tools) as scratch:
            self.start_shell(directory, scratch, lines, timeout)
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
        text = self.commands_script(lines)
        found = self.run_shell(directory, text, tools, TIMEOUT * max(1, len(lines) // 10))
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

    def start_shell(self, directory, scratch, lines, timeout):
        """Runs the script of the lines, the directory the current one."""
        run_process(self.script_command(self.write_script(scratch, lines)), directory,
                    env=self.env, stdout=subprocess.DEVNULL, timeout=timeout)

    def write_script(self, scratch, lines):
        """The script of the lines in the scratch folder, where out() names
        its files; its path."""
        raise NotImplementedError

    def script_command(self, script):
        """The command of this machine that runs the script."""
        raise NotImplementedError


def terminal_rows(command, directory, env, ended):
    """The rows of a terminal (tmux) in which the command ran, once the file
    ENDED is there; the shell in the terminal and what it started are
    stopped by their process group, then tmux."""
    extra = {name: value for name, value in (env or {}).items() if os.environ.get(name) != value}
    line = "cd %s && env %s %s; touch %s; exec sleep %d" % (
        shlex.quote(directory), " ".join("%s=%s" % (name, shlex.quote(value))
                                         for name, value in extra.items()),
        " ".join(shlex.quote(word) for word in command), shlex.quote(ended), TIMEOUT * 5)
    server = [need_program("tmux", "tmux"), "-L", "quillfen-screen-%d" % os.getpid()]
    # tmux runs the line with $SHELL, or else the user's login shell, which
    # for an account such as nobody is nologin: the line is sh's.
    subprocess.run(server + ["-f", "/dev/null", "new-session", "-d", "-x", str(COLUMNS), "-y",
                             str(ROWS), line], check=True, stdin=subprocess.DEVNULL,
                   env=dict(os.environ, SHELL="/bin/sh"))
    pane = int(subprocess.run(server + ["display-message", "-p", "#{pane_pid}"], check=True,
                              stdout=subprocess.PIPE, text=True).stdout)
    try:
        deadline = time.monotonic() + TIMEOUT
        while not os.path.exists(ended) and time.monotonic() < deadline:
            time.sleep(0.1)
        shown = subprocess.run(server + ["capture-pane", "-p"], check=True,
                               stdout=subprocess.PIPE, text=True).stdout
    finally:
        try:
            os.killpg(pane, signal.SIGKILL)
        except ProcessLookupError:
            pass
        subprocess.run(server + ["kill-server"], stderr=subprocess.DEVNULL)
    if not os.path.exists(ended):
        raise RuntimeError("the script did not end in %d s on the terminal; it showed:\n%s"
                           % (TIMEOUT, shown))
    rows = [row.rstrip() for row in shown.split("\n")][:ROWS]
    return rows + [""] * (ROWS - len(rows))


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
