# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""What the DOS runners share: the case's directory is C:, and the program,
its helpers and the batch file that runs them are on D:. Each emulator says
how it starts (spawn_session). A case's run goes through FAULTS.EXE, which
logs the program's INT 21h calls on the image to D:\\CALLS.LOG, and makes
the case's fault or holds one call."""

import contextlib
import os
import shutil
import time

import faults
from harness.operations import Passage
from runners.base import (TIMEOUT, Runner, command_line, read_files, scratch_beside,
                          write_batch)

# Exit statuses above this show as "X": the tool has none.
HIGHEST_STATUS = 9
PROGRAM = "D:\\QUILLF16.EXE"
# The standard handles NOSTDOUT.EXE closes before it runs the program.
CLOSED = {"stdout-closed": "1", "stdout-stderr-closed": "12", "all-closed": "012"}
# DOS error codes FAULTS.EXE gives for a failed call.
READ_FAULT, WRITE_FAULT, NO_SPACE, SEEK_ERROR = 30, 29, 39, 25
BLOCK = 512  # the tool's read size
LOG = "CALLS.LOG"  # FAULTS.EXE's log, on D:
HELD = "HELD"      # made on D: by FAULTS.EXE when it holds a call
INT21 = "INT 21h"


def record_status(number, output):
    """Batch lines that write the status of the command before them to
    D:\\<output>.ST. IF ERRORLEVEL n is true for status n or above; neither
    DOS shell here expands %ERRORLEVEL%."""
    text = ["IF ERRORLEVEL %d GOTO R%dSX" % (HIGHEST_STATUS + 1, number)]
    for status in range(HIGHEST_STATUS, -1, -1):
        text.append("IF ERRORLEVEL %d GOTO R%dS%d" % (status, number, status))
    for status in list(range(HIGHEST_STATUS + 1)) + ["X"]:
        text.append(":R%dS%s" % (number, status))
        text.append("ECHO %s> D:\\%s.ST" % (status, output))
        text.append("GOTO R%dEND" % number)
    text.append(":R%dEND" % number)
    return text


def read_status(files, output):
    status = files[output + ".ST"].strip().decode()
    return int(status) if status != "X" else 256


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
    if fault.kind in ("read_error", "early_end"):
        # The read that reaches offset `at`; past the end, the one that finds it.
        number = fault.at // BLOCK + 1 if fault.at < size else -(-size // BLOCK) + 1
        return ["R%d" % number, "F%d" % READ_FAULT if fault.kind == "read_error" else "Z"]
    if fault.kind == "short_reads":
        return ["R*", "L%d" % fault.at]
    return {
        "write_error": ["W", "F%d" % (NO_SPACE if fault.error == "ENOSPC" else WRITE_FAULT)],
        "write_zero": ["W", "Z"],
        "position_error": ["S1", "F%d" % SEEK_ERROR],
        "seek_error": ["S0", "F%d" % SEEK_ERROR],
        "end_error": ["S2", "F%d" % SEEK_ERROR],
    }[fault.kind]


class DosRunner(Runner):
    newline = b"\r\n"
    STREAMS = frozenset("streams " + streams for streams in CLOSED)
    POSITION_BITS = 32  # DX:AX
    INT21_FAULTS = {"read_error", "early_end", "short_reads", "write_error", "write_zero",
                    "position_error", "seek_error", "end_error"}
    # The hook sees each call as the program makes it.
    LOGS = {INT21: Passage(BLOCK)}
    HOLDS = INT21

    @classmethod
    def logs_for(cls, case):
        # FAULTS.EXE, like the program, needs an 80386.
        return {} if case.processor else dict(cls.LOGS)

    def run_script(self, directory, lines, tools=()):
        """Runs the batch lines in one start of the emulator, with the given
        programs beside QUILLF16.EXE on D: (under their base names, in upper
        case); gives back every file on D: afterwards, name -> bytes."""
        with self.session(directory, lines, tools) as (process, scratch):
            self.wait_session(process)
            return read_files(scratch)

    @contextlib.contextmanager
    def session(self, directory, lines, tools=()):
        """One start of the emulator running the batch lines, as run_script
        lays it out: gives the emulator's process, not waited for, and D:."""
        directory = os.path.abspath(directory)
        scratch = scratch_beside(directory, "dos-")
        process = None
        try:
            shutil.copy(self.program, os.path.join(scratch, "QUILLF16.EXE"))
            for tool in tools:
                shutil.copy(tool, os.path.join(scratch, os.path.basename(tool).upper()))
            write_batch(os.path.join(scratch, "RUN.BAT"), ["@ECHO OFF", "C:"] + list(lines))
            process = self.spawn_session(directory, scratch)
            yield process, scratch
        finally:
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()
            shutil.rmtree(scratch)
            with contextlib.suppress(FileNotFoundError):
                os.remove(scratch + ".conf")

    def wait_session(self, process):
        """Waits for the emulator to end, within the time limit."""
        try:
            output = process.communicate(timeout=TIMEOUT)[0]
        except Exception:
            process.kill()
            process.wait()
            raise
        if process.returncode != 0:
            raise RuntimeError("the emulator failed (status %d):\n%s" % (
                process.returncode, (output or b"").decode(errors="replace")[-3000:]))

    def run_commands(self, directory, commands, tools=()):
        """Runs each batch command in one start of the emulator, its output
        redirected to D:\\Rn.OUT; (stdout bytes, status) for each."""
        return self.run_commands_and_files(directory, commands, tools)[0]

    def run_commands_and_files(self, directory, commands, tools=()):
        text = []
        for number, command in enumerate(commands):
            text.append("%s > D:\\R%d.OUT" % (command, number))
            text += record_status(number, "R%d" % number)
        files = self.run_script(directory, text, tools)
        return [(files["R%d.OUT" % number], read_status(files, "R%d" % number))
                for number in range(len(commands))], files

    def run_batch(self, directory, argument_lists):
        return self.run_commands(directory, ["%s %s" % (PROGRAM, command_line(args))
                                             for args in argument_lists])

    def helper(self, name):
        return os.path.join(self.helpers, name)

    def command(self, directory, run, mechanism, logged=False, hold=None):
        """The batch command of one run, and the helpers it needs on D:. A
        run with a fault from DOS, a log or a hold goes through FAULTS.EXE."""
        line = run.command_line if run.command_line is not None else command_line(run.args)
        command, tools = "%s %s" % (PROGRAM, line), []
        if run.streams:
            # A parent that has closed standard handles runs the program.
            command = "D:\\NOSTDOUT.EXE %s %s" % (CLOSED[run.streams], command)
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
        return "D:\\FAULTS.EXE D:\\%s %s %s" % (LOG, " ".join(call), command), tools

    def start(self, directory, run, mechanism, log=None):
        command, tools = self.command(directory, run, mechanism)
        return self.run_commands(directory, [command], tools)[0]

    def run_logged(self, directory, run, mechanism=None):
        command, tools = self.command(directory, run, mechanism, logged=True)
        (result,), files = self.run_commands_and_files(directory, [command], tools)
        return result + ({INT21: faults.read_dos_log(files[LOG].decode())},)

    def check_hold(self):
        """FAULTS.EXE holds a call on every machine."""

    def held_operations(self, logs, image):
        return logs[INT21]

    @contextlib.contextmanager
    def hold(self, directory, run, operation, when):
        command, tools = self.command(directory, run, None, hold=(operation, when))
        text = [command] + record_status(0, "R0")
        with self.session(directory, text, tools) as (process, scratch):
            yield DosHold(process, os.path.join(scratch, HELD))


class DosHold:
    """A run of the emulator whose program FAULTS.EXE holds at one call:
    the process to kill is the emulator, the analogue of a power cut."""

    def __init__(self, process, marker):
        self.process = process
        self.marker = marker

    def wait_held(self, timeout):
        """"held" once FAULTS.EXE holds the call; None if the emulator ended first."""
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
