# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""What the DOS runners share: the shell is COMMAND.COM, the case's
directory is C:, and the program, its helpers and the batch file that runs
them are on D:, the script's scratch folder. Each emulator says how it
starts (spawn_session). A case's run goes through FAULTS.EXE, which logs
the program's INT 21h calls on the image to D:\\CALLS.LOG, and makes the
case's fault or holds one call."""

import contextlib
import os
import shutil
import time

import faults
from faults import failing_fs
from faults.failing_fs import EARLY_END, READ_ERROR, SHORT_READS, WRITE_ERROR, WRITE_ZERO
from harness.operations import Passage
from runners.base import Runner, write_batch

PROGRAM = "D:\\QUILLF16.EXE"
# The standard handles NOSTDOUT.EXE closes before it runs the program.
CLOSED = {"stdout-closed": "1", "stdout-stderr-closed": "12", "all-closed": "012"}
# DOS error codes FAULTS.EXE gives for a failed call.
READ_FAULT, WRITE_FAULT, NO_SPACE, SEEK_ERROR = 30, 29, 39, 25
BLOCK = 512  # the tool's read size
LOG = "CALLS.LOG"  # FAULTS.EXE's log, on D:
HELD = "HELD"      # made on D: by FAULTS.EXE when it holds a call
INT21 = "INT 21h"


def record_status(name):
    """Batch lines that write the status of the command before them, 0 to
    255, to D:\\NAME in decimal. Neither DOS shell here expands
    %ERRORLEVEL%: IF ERRORLEVEL n, true for status n or above, finds it a
    digit at a time, the digits so far in P, then N, then M. Both shells keep
    n in 8 bits (260 is 4), so no n above 255 is asked: the rest of a digit's
    lines is skipped once 2 and then 25 are known. The labels come from NAME,
    which must differ from every other in its first part."""
    label = name.split(".")[0].upper()
    text = ["SET P=", "IF ERRORLEVEL 100 SET P=1", "IF ERRORLEVEL 200 SET P=2",
            "SET N=%P%0", 'IF "%P%"=="" SET N=']
    for digit in range(1, 10):
        if digit == 6:
            text.append('IF "%%P%%"=="2" GOTO %sT' % label)
        text.append("IF ERRORLEVEL %%P%%%d0 SET N=%%P%%%d" % (digit, digit))
    text += [":%sT" % label, "SET M=%N%0"]
    for digit in range(1, 10):
        if digit == 6:
            text.append('IF "%%N%%"=="25" GOTO %sU' % label)
        text.append("IF ERRORLEVEL %%N%%%d SET M=%%N%%%d" % (digit, digit))
    text += [":%sU" % label, "ECHO %%M%%> D:\\%s" % name]
    return text


def screen_rows(dump):
    """The 25 rows of text in a dump that SAVESCR.EXE wrote (a character and
    its attribute per cell, 80 cells a row), blanks at their ends removed."""
    text = dump[0::2].decode("cp437")
    return [text[row * 80:(row + 1) * 80].rstrip() for row in range(25)]


def int21_fault(fault, size):
    """FAULTS.EXE's CALL and EFFECT for a fault of the table, on an image of
    SIZE bytes read in 512-byte blocks: R<n> is the n-th read of the image
    (R* every one), W its write, S<origin> its move of the file pointer;
    F<code> fails the call with that DOS error, Z makes it return 0 without
    DOS, L<count> passes it to DOS asking for at most count bytes."""
    if fault.kind in (READ_ERROR, EARLY_END):
        # The read that reaches offset `at`; past the end, the one that finds it.
        number = fault.at // BLOCK + 1 if fault.at < size else -(-size // BLOCK) + 1
        return ["R%d" % number, "F%d" % READ_FAULT if fault.kind == READ_ERROR else "Z"]
    if fault.kind == SHORT_READS:
        return ["R*", "L%d" % fault.at]
    if fault.kind == WRITE_ERROR:
        return ["W", "F%d" % (NO_SPACE if fault.error == "ENOSPC" else WRITE_FAULT)]
    if fault.kind == WRITE_ZERO:
        return ["W", "Z"]
    return ["S%d" % faults.SEEK_ORIGINS[fault.kind], "F%d" % SEEK_ERROR]


class DosRunner(Runner):
    newline = b"\r\n"
    STREAMS = frozenset("streams " + streams for streams in CLOSED)
    POSITION_BITS = 32  # DX:AX
    INT21_FAULTS = failing_fs.FAULTS | frozenset(faults.SEEK_ORIGINS)
    SCRIPT = "RUN.BAT"
    # The hook sees each call as the program makes it.
    LOGS = {INT21: Passage(BLOCK)}
    HOLDS = INT21

    @classmethod
    def logs_for(cls, case):
        # FAULTS.EXE, like the program, needs an 80386.
        return {} if case.processor else dict(cls.LOGS)

    def command(self, directory, run, mechanism, logged=False, hold=None):
        """The batch line of one run, and the helpers it needs on D:. A run
        with a fault from DOS, a log or a hold goes through FAULTS.EXE."""
        command, tools = self.program_line(run), []
        if run.streams:
            # A parent that has closed standard handles runs the program.
            command = "%s %s %s" % (self.out("NOSTDOUT.EXE"), CLOSED[run.streams], command)
            tools.append(self.helper("nostdout.exe"))
        if mechanism == "int21":
            size = os.path.getsize(os.path.join(directory, run.args[0]))
            call = int21_fault(run.fault, size)
        elif hold:
            call = ["H%d" % hold[0], {"before": "B", "after": "A"}[hold[1]]]
        elif logged:
            call = ["-", "-"]
        else:
            return command, tools
        tools.append(self.helper("faults.exe"))
        return "%s %s %s %s" % (self.out("FAULTS.EXE"), self.out(LOG), " ".join(call),
                                command), tools

    def start(self, directory, run, mechanism, log=None):
        command, tools = self.command(directory, run, mechanism)
        return self.run_commands(directory, [command], tools)[0]

    def run_logged(self, directory, run, mechanism=None):
        command, tools = self.command(directory, run, mechanism, logged=True)
        (result,), found = self.run_commands_and_files(directory, [command], tools)
        return result + ({INT21: faults.read_dos_log(found[LOG].decode())},)

    def check_hold(self):
        """FAULTS.EXE holds a call on every machine."""

    def held_operations(self, logs, image):
        return logs[INT21]

    @contextlib.contextmanager
    def hold(self, directory, run, operation, when):
        command, tools = self.command(directory, run, None, hold=(operation, when))
        with self.scratch(directory, tools) as scratch:
            self.write_script(scratch, self.commands_script([command]))
            process = self.spawn_session(directory, scratch)
            try:
                yield DosHold(process, os.path.join(scratch, HELD))
            finally:
                if process.poll() is None:
                    process.kill()
                process.wait()

    def run_batch(self, directory, runs):
        return self.run_commands(directory, [self.program_line(run) for run in runs])

    def shell_program(self):
        return PROGRAM

    def out(self, name):
        return "D:\\" + name

    def status_lines(self, name):
        return record_status(name)

    def call_line(self, script, arguments):
        return "CALL %s %s" % (self.out(script), " ".join(arguments))

    def screen(self, directory, lines, tools=()):
        # SAVESCR.EXE copies the text screen to a file once the lines have run.
        found = self.run_shell(directory, ["CLS"] + list(lines) + [
            "%s %s" % (self.out("SAVESCR.EXE"), self.out("SCREEN.DAT"))],
            list(tools) + [self.helper("savescr.exe")])
        return screen_rows(found["SCREEN.DAT"]), found

    def tool_name(self, tool):
        # Under its base name in upper case, as DOS lists it.
        return os.path.basename(tool).upper()

    def start_shell(self, directory, scratch, lines, timeout):
        self.write_script(scratch, lines)
        self.start_session(directory, scratch, timeout)

    def write_script(self, scratch, lines):
        shutil.copy(self.program, os.path.join(scratch, "QUILLF16.EXE"))
        script = os.path.join(scratch, self.SCRIPT)
        write_batch(script, ["@ECHO OFF", "C:"] + list(lines))
        return script

    def start_session(self, directory, scratch, timeout):
        """Runs D:\\RUN.BAT with the directory as C: and the scratch folder
        as D:, within the time limit: on it, the emulator is killed by its
        process id."""
        process = self.spawn_session(directory, scratch)
        try:
            output = process.communicate(timeout=timeout)[0]
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        if process.returncode != 0:
            raise RuntimeError("the emulator failed (status %d):\n%s" % (
                process.returncode, (output or b"").decode(errors="replace")[-3000:]))

    def spawn_session(self, directory, scratch):
        """The emulator's process running D:\\RUN.BAT with the directory as
        C: and the scratch folder as D:, not waited for."""
        raise NotImplementedError


class DosHold:
    """A run of the emulator whose program FAULTS.EXE holds at one call:
    the process to kill is the emulator, the analogue of a power cut."""

    def __init__(self, process, marker):
        self.process = process
        self.marker = marker

    def wait_held(self, timeout):
        """"held" once FAULTS.EXE holds the call; None if the emulator ended
        first."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(self.marker):
                return "held (%s made)" % HELD
            if self.process.poll() is not None:
                return None
            time.sleep(0.02)
        raise RuntimeError("FAULTS.EXE held nothing in %d s" % timeout)

    def release(self):
        """Nothing to release: the machine is gone."""

    @staticmethod
    def asker(said):
        """No process of the host's waits for the call: DOS runs it."""
        return None
