#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""DOSBox 0.74, from Debian, headless: C: and D: are host directories.
DosboxRunner.spawn_session starts it, as session_command has it.

This file is also the DOS build's CMAKE_CROSSCOMPILING_EMULATOR:
  dosbox.py DOSBOX PROGRAM [ARGUMENT...]   runs a DOS program with the current
                                           directory as C:, prints its standard
                                           output, ends with its exit status"""

import argparse
import os
import subprocess
import sys

if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import faults  # noqa: E402
from faults import file_system  # noqa: E402
from harness import model  # noqa: E402
from harness.processes import start_process  # noqa: E402
from runners.dos import DosRunner  # noqa: E402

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
    REALISES = DosRunner.REALISES | {model.NO_LONG_NAMES}
    # DOSBox reads a host file through its C library's stdio, and writes one
    # so too: what its C: cannot pass on of the file system's faults is said
    # here. What it does with a failed host write is a case of its own
    # (write_error_reported_done, on this mechanism alone).
    FAULTS_MADE = {faults.FUSE: faults.made_by(faults.FUSE, but={
        faults.WRITE_ERROR: model.HOST_WRITE_REPORTED_DONE,
        faults.WRITE_ZERO: model.HOST_WRITE_REPORTED_DONE}),
        faults.INT21: faults.made_by(faults.INT21)}
    KNOWN_DEFECTS = {faults.FUSE: frozenset([model.HOST_WRITE_REPORTED_DONE])}
    READ_ERROR_AT_END = ("DOSBox turns a failed read into the end of the file, so a read that "
                         "fails at the file's end cannot be told from that end")

    @classmethod
    def left_out(cls, fault, case):
        reasons = super().left_out(fault, case)
        if fault.kind == faults.READ_ERROR and fault.at >= max(map(len, case.files.values())):
            reasons.setdefault(faults.FUSE, cls.READ_ERROR_AT_END)
        return reasons

    def __init__(self, options, case=None):
        super().__init__(options, case)
        # The emulator CMake names is this file run on DOSBox: its last word.
        self.dosbox = self.emulator[-1]

    def run_logged(self, directory, run, mechanism=None, image=None):
        if mechanism != faults.FUSE:
            return super().run_logged(directory, run, mechanism, image)
        # The file system's fault under C:, and FAULTS.EXE's log of the calls.
        with file_system.failing_mount(directory, run.args[0], run.fault,
                                       self.fuse_python) as mount:
            return super().run_logged(mount.path, run, None, image)

    def session(self, directory, scratch):
        return session_command(self.dosbox, directory, scratch)[0], CONFIG

    def spawn_session(self, directory, scratch):
        command, env = session_command(self.dosbox, directory, scratch)
        return start_process(command, scratch, env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)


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


def main():
    # By position: every argument after the program's name is the program's.
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    dosbox, program, arguments = sys.argv[1], sys.argv[2], sys.argv[3:]
    runner = DosboxRunner(argparse.Namespace(program=program, emulator=[dosbox], helpers=None,
                                             fuse_python=None))
    stdout, status = runner.run_batch(os.getcwd(), [model.Run(arguments)])[0]
    sys.stdout.buffer.write(stdout)
    return status


if __name__ == "__main__":
    sys.exit(main())
