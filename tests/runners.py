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
            command = [self.wine, holder, run.hold, run.args[0],
                       '"%s" %s' % (windows_path(self.program), " ".join(run.args))]
        elif run.command_line is None:
            command = [self.wine, self.program] + run.args
        else:
            # cmd hands the program the command line as written in the batch
            # file, quotes and all; wine's own arguments would be re-quoted.
            return self.run_batch(directory, [run.command_line])[0]
        done = subprocess.run(command, cwd=directory, env=self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, timeout=TIMEOUT)
        return done.stdout, done.returncode

    def run_batch(self, directory, lines):
        """Runs every command line from one batch file, in one cmd; gives back
        (stdout bytes, status) for each. The outputs go beside the directory.
        Each line's double quotes must pair up: cmd takes a redirection after
        an open quote as part of the argument."""
        scratch = tempfile.mkdtemp(prefix="cmd-", dir=os.path.dirname(os.path.abspath(directory)))
        try:
            text = ["@echo off"]
            for number, line in enumerate(lines):
                out = windows_path(os.path.join(scratch, "R%d" % number))
                text.append('"%s" %s > "%s.OUT"' % (windows_path(self.program), line, out))
                text.append('echo %%ERRORLEVEL%% > "%s.ST"' % out)
            batch = os.path.join(scratch, "RUN.BAT")
            with open(batch, "wb") as file:
                file.write(("\r\n".join(text) + "\r\n").encode())
            subprocess.run([self.wine, "cmd", "/c", windows_path(batch)], cwd=directory,
                           env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           timeout=TIMEOUT * max(1, len(lines) // 10))
            results = []
            for number in range(len(lines)):
                base = os.path.join(scratch, "R%d" % number)
                with open(base + ".OUT", "rb") as out, open(base + ".ST", "rb") as status:
                    results.append((out.read(), int(status.read().strip())))
            return results
        finally:
            shutil.rmtree(scratch)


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

# Exit statuses above this show as "X": the tool has none.
HIGHEST_STATUS = 9


def dos_batch(lines, outputs):
    """A batch file running each command line with its output redirected to
    the named file, and its status recorded beside it by IF ERRORLEVEL."""
    text = ["@ECHO OFF", "C:"]
    for number, (line, output) in enumerate(zip(lines, outputs)):
        text.append("D:\\QUILLF16.EXE %s > D:\\%s.OUT" % (line, output))
        text.append("IF ERRORLEVEL %d GOTO R%dSX" % (HIGHEST_STATUS + 1, number))
        for status in range(HIGHEST_STATUS, -1, -1):
            text.append("IF ERRORLEVEL %d GOTO R%dS%d" % (status, number, status))
        for status in list(range(HIGHEST_STATUS + 1)) + ["X"]:
            text.append(":R%dS%s" % (number, status))
            text.append("ECHO %s> D:\\%s.ST" % (status, output))
            text.append("GOTO R%dEND" % number)
        text.append(":R%dEND" % number)
    return ("\r\n".join(text) + "\r\n").encode()


def dosbox_environment(home):
    env = dict(os.environ)
    env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=home)
    return env


class DosboxRunner:
    """The DOS build under DOSBox: the case's directory is C:, the program and
    the batch file that runs it are on D:."""
    newline = b"\r\n"

    def __init__(self, program, dosbox="dosbox"):
        self.program = os.path.abspath(program)
        self.dosbox = dosbox

    def run_batch(self, directory, lines):
        """Runs every command line in one DOSBox start; gives back
        (stdout bytes, status) for each."""
        directory = os.path.abspath(directory)
        scratch = tempfile.mkdtemp(prefix="dosbox-", dir=os.path.dirname(directory))
        try:
            shutil.copy(self.program, os.path.join(scratch, "QUILLF16.EXE"))
            outputs = ["R%d" % number for number in range(len(lines))]
            with open(os.path.join(scratch, "RUN.BAT"), "wb") as out:
                out.write(dos_batch(lines, outputs))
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
            results = []
            for output in outputs:
                with open(os.path.join(scratch, output + ".OUT"), "rb") as got:
                    stdout = got.read()
                with open(os.path.join(scratch, output + ".ST"), "rb") as got:
                    status = got.read().strip().decode()
                results.append((stdout, int(status) if status != "X" else 256))
            return results
        finally:
            shutil.rmtree(scratch)

    def run(self, directory, run):
        assert run.fault is None and run.hold is None
        line = run.command_line if run.command_line is not None else " ".join(run.args)
        return self.run_batch(directory, [line])[0]
