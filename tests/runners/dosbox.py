#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""DOSBox 0.74, from Debian, headless: C: and D: are host directories.

This file is also the DOS build's CMAKE_CROSSCOMPILING_EMULATOR, the one
place that starts DOSBox:
  dosbox.py DOSBOX PROGRAM [ARGUMENT...]   runs a DOS program with the current
                                           directory as C:, prints its standard
                                           output, ends with its exit status
  dosbox.py DOSBOX --session C D           runs D:\\RUN.BAT with the host
                                           directories C and D as C: and D:,
                                           as DOSBox itself (it execs it)
The runner starts its sessions through the second form, so that the
process it stops at its time limit, or kills, is DOSBox."""

import argparse
import contextlib
import os
import subprocess
import sys

if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import faults  # noqa: E402
from faults import FILE_SYSTEM_LOG, failing_fs  # noqa: E402
from harness.model import Run  # noqa: E402
from harness.operations import Passage  # noqa: E402
from harness.report import Missing  # noqa: E402
from runners.base import image_of  # noqa: E402
from runners.dos import DosRunner  # noqa: E402

STDIO_BUFFER = 4096  # glibc's, for a file whose st_blksize is 4096

CONFIG = """\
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


class DosboxRunner(DosRunner):
    name = "dosbox"
    CAN = frozenset({"command line", "no long names"}) | DosRunner.STREAMS
    # DOSBox reads a host file through stdio and turns a failed read into
    # the end of the file, so a read that fails at the file's end looks
    # like that end; and it reports a failed host write as done.
    FAULTS = {"fuse": {failing_fs.READ_ERROR, failing_fs.EARLY_END, failing_fs.SHORT_READS},
              "int21": DosRunner.INT21_FAULTS}

    # Under C:, DOSBox reads the host file through its C library's stdio:
    # the file system sees requests of the buffer's size (4096), and, as the
    # program moves its pointer once the reads have ended, the buffer filled
    # again from the start of its block to the new position; the one write
    # reaches it as the program made it, when DOS closes the file.
    LOGS = dict(DosRunner.LOGS, **{FILE_SYSTEM_LOG: Passage(STDIO_BUFFER, refills=STDIO_BUFFER)})

    @classmethod
    def fault_mechanisms(cls, fault, case):
        mechanisms = super().fault_mechanisms(fault, case)
        if fault.kind == failing_fs.READ_ERROR and fault.at >= max(map(len, case.files.values())):
            mechanisms.remove("fuse")
        return mechanisms

    def run_logged(self, directory, run, mechanism=None):
        """Under C:, the file system's log of what DOSBox did to the host
        files, beside FAULTS.EXE's of the program's calls; FAULTS.EXE's
        alone where no FUSE mount can be had, but for a fault that the file
        system makes."""
        fault = run.fault if mechanism == "fuse" else None
        with contextlib.ExitStack() as stack:
            try:
                mount, logged = stack.enter_context(
                    faults.logging_mount(directory, image_of(run), fault, self.fuse_python))
            except Missing as missing:
                if fault:
                    raise
                print("no file system's log under C: here (%s); FAULTS.EXE's alone" % missing)
                return super().run_logged(directory, run, mechanism)
            stdout, status, logs = super().run_logged(
                mount.path, run, mechanism if mechanism == "int21" else None)
        logs[FILE_SYSTEM_LOG] = logged
        return stdout, status, logs

    def spawn_session(self, directory, scratch):
        return subprocess.Popen(self.emulator + ["--session", directory, scratch], cwd=scratch,
                                stdin=subprocess.DEVNULL)


def session_command(dosbox, c_directory, d_directory, config=CONFIG):
    """(command, environment) of DOSBox running D:\\RUN.BAT headless, with
    the configuration written to D:."""
    path = os.path.join(d_directory, "dosbox.conf")
    with open(path, "w") as out:
        out.write(config)
    command = [dosbox, "-conf", path, "-noconsole",
               "-c", "mount c \"%s\"" % os.path.abspath(c_directory),
               "-c", "mount d \"%s\"" % os.path.abspath(d_directory),
               "-c", "call d:\\run.bat", "-c", "exit"]
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=d_directory)
    return command, env


def session(dosbox, c_directory, d_directory):
    """Becomes DOSBox, as session_command has it, with its output nowhere."""
    command, env = session_command(dosbox, c_directory, d_directory)
    nowhere = os.open(os.devnull, os.O_WRONLY)
    os.dup2(nowhere, 1)
    os.dup2(nowhere, 2)
    os.chdir(d_directory)
    os.execve(dosbox, command, env)


def main():
    # By position: every argument after the program's name is the program's.
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    dosbox, program, arguments = sys.argv[1], sys.argv[2], sys.argv[3:]
    if program == "--session" and len(arguments) == 2:
        session(dosbox, *arguments)
        return 0
    runner = DosboxRunner(argparse.Namespace(
        program=program, emulator=[sys.executable, os.path.abspath(__file__), dosbox],
        helpers=None, fuse_python=None))
    stdout, status = runner.run_batch(os.getcwd(), [Run(arguments)])[0]
    sys.stdout.buffer.write(stdout)
    return status


if __name__ == "__main__":
    sys.exit(main())
