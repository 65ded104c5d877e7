# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""What the DOS runners share: the shell is COMMAND.COM, the case's
directory is C:, and the program, its helpers and the batch file that runs
them are on D:, the script's scratch folder. Each emulator says how it
starts (spawn_session). A case's run goes through FAULTS.EXE (faults/int21.py),
which logs the program's INT 21h calls on the image, and makes the case's
fault or holds one call."""

import contextlib
import os
import shutil
import threading

import faults
from faults import int21
from harness import model
from harness.operations import ReadsSeen
from harness.processes import wait_for
from runners.base import Runner, program_status, write_batch

DRIVE = "D:\\"
PROGRAM = DRIVE + "QUILLF16.EXE"
# The standard handles that CLOSEHND.EXE closes before it runs the program,
# for each setup of the streams.
CLOSE_HANDLES = "CLOSEHND.EXE"
CLOSED = {"stdout-closed": "1", "stdout-stderr-closed": "12", "all-closed": "012"}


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


class DosRunner(Runner):
    newline = b"\r\n"
    REALISES = frozenset([model.COMMAND_LINE] + [model.streams(setup) for setup in CLOSED]
                         + [model.not_a_file(device) for device in ("NUL", "CON")])
    POSITION_BITS = 32  # DX:AX
    SCRIPT = "RUN.BAT"
    # The hook sees each call as the program makes it.
    LAYERS = {faults.INT21_LOG: ReadsSeen()}
    HOLDING_LAYER = faults.INT21_LOG
    LOGS_NEED_FUSE = False

    @classmethod
    def left_out(cls, fault, case):
        reasons = super().left_out(fault, case)
        if faults.INT21 in cls.FAULTS_MADE and int21.cannot_make(fault, case):
            reasons.setdefault(faults.INT21, int21.cannot_make(fault, case))
        return reasons

    @classmethod
    def layers_for(cls, case):
        # FAULTS.EXE, like the program, needs an 80386.
        return {} if case.processor else dict(cls.LAYERS)

    def command(self, directory, run, mechanism, logged=False, hold=None):
        """The batch line of one run, the helpers it needs on D:, and what
        FAULTS.EXE is asked for (None: the run does without it). A run with
        a fault from DOS, a log or a hold goes through FAULTS.EXE."""
        command, tools = self.program_line(run), []
        if run.streams:
            # A parent that has closed standard handles runs the program.
            command = "%s %s %s" % (self.out(CLOSE_HANDLES), CLOSED[run.streams], command)
            tools.append(self.helper(CLOSE_HANDLES.lower()))
        if mechanism == faults.INT21:
            call = int21.fault_call(run.fault, os.path.getsize(os.path.join(directory,
                                                                            run.args[0])))
        elif hold:
            call = int21.hold_call(*hold)
        elif logged:
            call = int21.LOGGED_ONLY
        else:
            return command, tools, None
        tools.append(self.helper(int21.PROGRAM.lower()))
        return int21.command(DRIVE, call, command), tools, call

    def show(self, directory, run, mechanism):
        lines = super().show(directory, run, mechanism)
        command, tools, call = self.command(directory, run, mechanism, logged=True)
        if call is not None:
            lines.append("FAULTS.EXE's call and effect: %s (dos/faults.cpp says what each "
                         "means)" % " ".join(call))
        lines.append("D:\\%s, the batch file:" % self.SCRIPT)
        lines += ["  " + line for line in ["@ECHO OFF", "C:"] + self.commands_script([command])]
        lines.append("on D:, beside it: %s" % ", ".join(
            self.tool_name(tool) for tool in [self.program] + tools))
        with self.scratch(directory, []) as scratch:
            command, config = self.session(directory, scratch)
        lines.append("the emulator: " + " ".join(command))
        lines.append("its configuration:")
        lines += ["  " + line for line in config.splitlines()]
        return lines

    def session(self, directory, scratch):
        """(command, configuration text) of the emulator's session that
        spawn_session starts, its configuration written to the scratch
        folder."""
        raise NotImplementedError

    def run_in(self, directory, run, mechanism, log=None):
        command, tools, call = self.command(directory, run, mechanism)
        stdout, status = self.run_commands(directory, [command], tools)[0]
        return stdout, self.program_status(run, call, status)

    def run_logged(self, directory, run, mechanism=None, image=None):
        command, tools, call = self.command(directory, run, mechanism, logged=True)
        ((stdout, status),), found = self.run_commands_and_files(directory, [command], tools)
        return (stdout, self.program_status(run, call, status),
                {faults.INT21_LOG: int21.read_log(found[int21.LOG].decode())})

    @staticmethod
    def program_status(run, call, status):
        """The program's own status, from what the helpers it ran under
        ended with."""
        if call is not None:
            status = int21.program_status(status, call)
        return program_status(CLOSE_HANDLES if run.streams else None, status)

    def check_hold(self):
        """FAULTS.EXE holds a call on every machine."""

    def held_operations(self, logs, image):
        return logs[faults.INT21_LOG]

    @contextlib.contextmanager
    def hold(self, directory, run, operation, when):
        command, tools, _ = self.command(directory, run, None, hold=(operation, when))
        with self.scratch(directory, tools) as scratch:
            self.write_script(scratch, self.commands_script([command]))
            process = self.spawn_session(directory, scratch)
            try:
                yield DosHold(process, os.path.join(scratch, int21.HELD))
            finally:
                if process.poll() is None:
                    process.kill()
                process.wait()

    def held_screen(self, directory, run, operation, when):
        """The rows of the text screen while FAULTS.EXE holds the run's
        OPERATION-th logged call, WHEN "before" or "after" DOS has it, the
        program's output going to the console, which starts blank; None
        where the emulator ended first. FAULTS.EXE writes the screen into
        its marker as it holds the call."""
        command, tools, _ = self.command(directory, run, None, hold=(operation, when))
        with self.scratch(directory, tools) as scratch:
            self.write_script(scratch, ["CLS", command])
            process = self.spawn_session(directory, scratch)
            marker = os.path.join(scratch, int21.HELD)
            try:
                def came():
                    if (os.path.exists(marker)
                            and os.path.getsize(marker) == int21.SCREEN_SIZE):
                        with open(marker, "rb") as held:
                            return held.read()
                    return "ended" if process.poll() is not None else None

                said = wait_for(came, "FAULTS.EXE to hold its call and write the screen to %s, "
                                "or the emulator to end" % marker, 0.02)
            finally:
                if process.poll() is None:
                    process.kill()
                process.wait()
        return None if said == "ended" else screen_rows(said)

    def run_batch(self, directory, runs):
        return self.run_commands(directory, [self.program_line(run) for run in runs])

    def shell_program(self):
        return PROGRAM

    def out(self, name):
        return DRIVE + name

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

    def start_shell(self, directory, scratch, lines):
        self.write_script(scratch, lines)
        process = self.spawn_session(directory, scratch)
        # What the emulator writes is read as it comes, so that it never
        # waits on a full pipe, and shown where it fails.
        kept = []
        reader = None
        if process.stdout is not None:
            reader = threading.Thread(target=lambda: kept.append(process.stdout.read()),
                                      daemon=True)
            reader.start()
        wait_for(lambda: process.poll() is not None, "the %s emulator (pid %d) to run D:\\%s "
                 "to its end, with %s as D:" % (self.name, process.pid, self.SCRIPT, scratch),
                 0.05)
        if reader is not None:
            reader.join()
        output = b"".join(kept)
        if process.returncode != 0:
            raise RuntimeError("the emulator failed (status %d):\n%s" % (
                process.returncode, (output or b"").decode(errors="replace")[-3000:]))

    def write_script(self, scratch, lines):
        shutil.copy(self.program, os.path.join(scratch, "QUILLF16.EXE"))
        script = os.path.join(scratch, self.SCRIPT)
        write_batch(script, ["@ECHO OFF", "C:"] + list(lines))
        return script

    def spawn_session(self, directory, scratch):
        """The emulator's process running D:\\RUN.BAT with the directory as
        C: and the scratch folder as D:, not waited for: the process that a
        kill is aimed at."""
        raise NotImplementedError


class DosHold:
    """A run of the emulator whose program FAULTS.EXE holds at one call:
    the process to kill is the emulator, the analogue of a power cut."""

    def __init__(self, process, marker):
        self.process = process
        self.marker = marker

    def wait_held(self):
        """"held" once FAULTS.EXE holds the call; None where the emulator
        ended first."""
        def came():
            if os.path.exists(self.marker):
                return "held (%s made)" % int21.HELD
            return "ended" if self.process.poll() is not None else None

        said = wait_for(came, "FAULTS.EXE to hold its call (and make %s), or the emulator to end"
                        % self.marker, 0.02)
        return None if said == "ended" else said

    def release(self):
        """Nothing to release: the machine is gone."""

    @staticmethod
    def asker(said):
        """No process of the host's waits for the call: DOS runs it, and a
        hold stops the whole emulated machine."""
        return None
