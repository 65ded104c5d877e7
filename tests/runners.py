# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""How each build of quillfen is launched, and which newline it writes.

A runner takes the program, the directory a case runs in, and the arguments
(a list, or a raw command line where quoting is the point), and gives back
the bytes of standard output and the exit status.
"""

import os
import shutil
import subprocess
import tempfile

TIMEOUT = 120  # seconds for one run, emulator start included


class HostRunner:
    newline = b"\n"

    def __init__(self, program, interposer=None):
        self.program = program
        self.interposer = interposer

    def run(self, directory, run):
        assert run.command_line is None, "the host has no command line to split"
        env = dict(os.environ)
        if run.fault:
            env["LD_PRELOAD"] = self.interposer
            env["QUILLFEN_FAULT"] = run.fault
        done = subprocess.run([self.program] + run.args, cwd=directory, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              timeout=TIMEOUT)
        return done.stdout, done.returncode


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


def wine_environment(prefix):
    env = dict(os.environ)
    env.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
               WINEARCH="win32", DISPLAY="")
    return env


def windows_path(path):
    """The name Wine gives a host path: the host's root is drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class WineRunner:
    """The Windows build, run by Wine in a prefix of the build tree's own."""
    newline = b"\r\n"

    def __init__(self, program, prefix, helpers=None, wine="wine"):
        self.program = os.path.abspath(program)
        self.env = wine_environment(prefix)
        self.helpers = helpers
        self.wine = wine

    def run(self, directory, run):
        assert run.fault is None
        if run.hold:
            # Another program holds the image open while quillfen tries it.
            holder = os.path.join(self.helpers, "hold_open.exe")
            command = [self.wine, holder, run.hold, run.args[0], self.command_line(run)]
        elif run.closed_stdout:
            # A parent starts it with no standard output handle.
            parent = os.path.join(self.helpers, "no_stdout.exe")
            command = [self.wine, parent, run.closed_stdout, self.command_line(run)]
        elif run.command_line is None:
            command = [self.wine, self.program] + run.args
        else:
            # cmd hands the program the command line as written in the batch
            # file, quotes and all; wine's own arguments would be re-quoted.
            return self.run_batch(directory, [run.command_line])[0]
        done = subprocess.run(command, cwd=directory, env=self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, timeout=TIMEOUT)
        return done.stdout, done.returncode

    def command_line(self, run):
        """The command line with which a helper program starts quillfen."""
        return '"%s" %s' % (windows_path(self.program), " ".join(run.args))

    def run_script(self, directory, lines, timeout=TIMEOUT):
        """Runs the lines as one batch file in one cmd, in the directory;
        "{out}" in a line stands for a scratch folder beside the directory,
        whose files are given back afterwards, name -> bytes."""
        scratch = tempfile.mkdtemp(prefix="cmd-", dir=os.path.dirname(os.path.abspath(directory)))
        try:
            text = ["@echo off"] + [line.replace("{out}", windows_path(scratch)) for line in lines]
            batch = os.path.join(scratch, "RUN.BAT")
            with open(batch, "wb") as file:
                file.write(("\r\n".join(text) + "\r\n").encode())
            subprocess.run([self.wine, "cmd", "/c", windows_path(batch)], cwd=directory,
                           env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           timeout=timeout)
            return read_files(scratch)
        finally:
            shutil.rmtree(scratch)

    def run_batch(self, directory, lines):
        """Runs every command line from one batch file, in one cmd; gives back
        (stdout bytes, status) for each. Each line's double quotes must pair
        up: cmd takes a redirection after an open quote as part of the
        argument."""
        text = []
        for number, line in enumerate(lines):
            text.append('"%s" %s > "{out}\\R%d.OUT"' % (windows_path(self.program), line, number))
            text.append('echo %%ERRORLEVEL%% > "{out}\\R%d.ST"' % number)
        files = self.run_script(directory, text, TIMEOUT * max(1, len(lines) // 10))
        return [(files["R%d.OUT" % number], int(files["R%d.ST" % number].strip()))
                for number in range(len(lines))]


# Exit statuses above this show as "X": the tool has none.
HIGHEST_STATUS = 9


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


def dos_batch(commands):
    """Batch lines running each command with its output redirected to
    D:\\Rn.OUT and its status recorded in D:\\Rn.ST."""
    text = []
    for number, command in enumerate(commands):
        text.append("%s > D:\\R%d.OUT" % (command, number))
        text += record_status(number, "R%d" % number)
    return text


def screen_rows(dump):
    """The 25 rows of text in a dump that SAVESCR.EXE wrote (a character and
    its attribute per cell, 80 cells a row), blanks at their ends removed."""
    text = dump[0::2].decode("cp437")
    return [text[row * 80:(row + 1) * 80].rstrip() for row in range(25)]


def read_status(files, output):
    status = files[output + ".ST"].strip().decode()
    return int(status) if status != "X" else 256


class DosRunner:
    """The DOS build in a DOS emulator: the case's directory is C:, and the
    program, its helpers and the batch file that runs them are on D:. Each
    emulator says how it starts (start)."""
    newline = b"\r\n"
    program_path = "D:\\QUILLF16.EXE"

    def __init__(self, program, helpers=None):
        self.program = os.path.abspath(program)
        self.helpers = helpers

    def run_script(self, directory, lines, tools=()):
        """Runs the batch lines in one start of the emulator, with the given
        programs beside QUILLF16.EXE on D: (under their base names, in upper
        case); gives back every file on D: afterwards, name -> bytes."""
        directory = os.path.abspath(directory)
        scratch = tempfile.mkdtemp(prefix="dos-", dir=os.path.dirname(directory))
        try:
            shutil.copy(self.program, os.path.join(scratch, "QUILLF16.EXE"))
            for tool in tools:
                shutil.copy(tool, os.path.join(scratch, os.path.basename(tool).upper()))
            text = ["@ECHO OFF", "C:"] + list(lines)
            with open(os.path.join(scratch, "RUN.BAT"), "wb") as out:
                out.write(("\r\n".join(text) + "\r\n").encode())
            self.start(directory, scratch)
            return read_files(scratch)
        finally:
            shutil.rmtree(scratch)

    def run_commands(self, directory, commands, tools=()):
        """Runs each batch command in one start of the emulator; gives back
        (stdout bytes, status) for each."""
        files = self.run_script(directory, dos_batch(commands), tools)
        return [(files["R%d.OUT" % number], read_status(files, "R%d" % number))
                for number in range(len(commands))]

    def run_batch(self, directory, lines):
        """Runs the program with every command line in one start of the
        emulator; gives back (stdout bytes, status) for each."""
        return self.run_commands(directory, ["%s %s" % (self.program_path, line)
                                             for line in lines])

    def run(self, directory, run):
        assert run.fault is None and run.hold is None
        line = run.command_line if run.command_line is not None else " ".join(run.args)
        if run.closed_stdout is None:
            return self.run_batch(directory, [line])[0]
        # A parent that has closed its standard output runs the program.
        parent = os.path.join(self.helpers, "nostdout.exe")
        command = "D:\\NOSTDOUT.EXE %s %s" % (self.program_path, line)
        return self.run_commands(directory, [command], [parent])[0]


DOSBOX_CONFIG = """\
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=4
[render]
frameskip=0
[cpu]
core=normal
cputype=auto
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[dos]
xms=true
ems=false
umb=false
[ipx]
ipx=false
"""


def dosbox_environment(home):
    env = dict(os.environ)
    env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=home)
    return env


class DosboxRunner(DosRunner):
    """DOSBox 0.74, from Debian, headless: C: and D: are host directories."""

    def __init__(self, program, helpers=None, dosbox="dosbox"):
        super().__init__(program, helpers)
        self.dosbox = dosbox

    def start(self, directory, scratch):
        config = os.path.join(scratch, "dosbox.conf")
        with open(config, "w") as out:
            out.write(DOSBOX_CONFIG)
        command = [self.dosbox, "-conf", config, "-noconsole",
                   "-c", "mount c \"%s\"" % directory,
                   "-c", "mount d \"%s\"" % scratch,
                   "-c", "call d:\\run.bat", "-c", "exit"]
        subprocess.run(command, cwd=scratch, env=dosbox_environment(scratch),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=TIMEOUT, check=True)
        os.remove(config)


DOSBOX_X_DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dosbox_x.js")


class DosboxXRunner(DosRunner):
    """DOSBox-X, the WebAssembly build of the npm package "emulators", run by
    Node (dosbox_x.js), for the processor types and the long file names that
    DOSBox 0.74 does not have."""

    def __init__(self, program, helpers=None, cputype="386", lfn=True, node="node"):
        super().__init__(program, helpers)
        self.cputype = cputype
        self.lfn = lfn
        self.node = node

    def start(self, directory, scratch):
        config = scratch + ".conf"
        with open(config, "w") as out:
            out.write("[cpu]\ncore=normal\ncputype=%s\ncycles=max\n"
                      "[dos]\nlfn=%s\n"
                      "[autoexec]\nmount c c\nmount d d\nc:\ncall d:\\run.bat\nexit\n"
                      % (self.cputype, "true" if self.lfn else "false"))
        try:
            # The session runs inside one call of Node's: on the time limit,
            # subprocess kills Node by its process id.
            done = subprocess.run([self.node, DOSBOX_X_DRIVER, config, directory, scratch],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=TIMEOUT)
        finally:
            os.remove(config)
        if done.returncode != 0:
            raise RuntimeError("DOSBox-X failed (status %d):\n%s"
                               % (done.returncode, done.stdout.decode(errors="replace")[-3000:]))
