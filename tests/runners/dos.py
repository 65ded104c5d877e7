# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""What the DOS runners share: the case's directory is C:, and the program,
its helpers and the batch file that runs them are on D:. Each emulator says
how it starts (start_session)."""

import os
import shutil

import faults
from faults import failing_fs
from faults.failing_fs import EARLY_END, READ_ERROR, SHORT_READS, WRITE_ERROR, WRITE_ZERO
from runners.base import Runner, command_line, read_files, scratch_beside, write_batch

# Exit statuses above this show as "X": the tool has none.
HIGHEST_STATUS = 9
PROGRAM = "D:\\QUILLF16.EXE"
# The standard handles NOSTDOUT.EXE closes before it runs the program.
CLOSED = {"stdout-closed": "1", "stdout-stderr-closed": "12", "all-closed": "012"}
# DOS error codes FAULTS.EXE gives for a failed call.
READ_FAULT, WRITE_FAULT, NO_SPACE, SEEK_ERROR = 30, 29, 39, 25
BLOCK = 512  # the tool's read size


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

    def run_script(self, directory, lines, tools=()):
        """Runs the batch lines in one start of the emulator, with the given
        programs beside QUILLF16.EXE on D: (under their base names, in upper
        case); gives back every file on D: afterwards, name -> bytes."""
        directory = os.path.abspath(directory)
        scratch = scratch_beside(directory, "dos-")
        try:
            shutil.copy(self.program, os.path.join(scratch, "QUILLF16.EXE"))
            for tool in tools:
                shutil.copy(tool, os.path.join(scratch, os.path.basename(tool).upper()))
            write_batch(os.path.join(scratch, "RUN.BAT"), ["@ECHO OFF", "C:"] + list(lines))
            self.start_session(directory, scratch)
            return read_files(scratch)
        finally:
            shutil.rmtree(scratch)

    def run_commands(self, directory, commands, tools=()):
        """Runs each batch command in one start of the emulator, its output
        redirected to D:\\Rn.OUT; (stdout bytes, status) for each."""
        text = []
        for number, command in enumerate(commands):
            text.append("%s > D:\\R%d.OUT" % (command, number))
            text += record_status(number, "R%d" % number)
        files = self.run_script(directory, text, tools)
        return [(files["R%d.OUT" % number], read_status(files, "R%d" % number))
                for number in range(len(commands))]

    def run_batch(self, directory, argument_lists):
        return self.run_commands(directory, ["%s %s" % (PROGRAM, command_line(args))
                                             for args in argument_lists])

    def helper(self, name):
        return os.path.join(self.helpers, name)

    def start(self, directory, run, mechanism):
        line = run.command_line if run.command_line is not None else command_line(run.args)
        if run.streams:
            # A parent that has closed standard handles runs the program.
            command = "D:\\NOSTDOUT.EXE %s %s %s" % (CLOSED[run.streams], PROGRAM, line)
            return self.run_commands(directory, [command], [self.helper("nostdout.exe")])[0]
        if mechanism == "int21":
            size = os.path.getsize(os.path.join(directory, run.args[0]))
            command = "D:\\FAULTS.EXE %s %s %s" % (" ".join(int21_fault(run.fault, size)),
                                                   PROGRAM, line)
            return self.run_commands(directory, [command], [self.helper("faults.exe")])[0]
        return self.run_commands(directory, ["%s %s" % (PROGRAM, line)])[0]
