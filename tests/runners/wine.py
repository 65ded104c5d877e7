# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The Windows build, run by the emulator that CMake names (Wine) in a
prefix of the build tree's own. Every Windows program here, quillfen.exe,
its helpers and cmd, is started through run_windows.

As a script, it makes the fresh, quiet 32-bit prefix of one test run, or
stops its server afterwards:
  python3 -m runners.wine create|stop RUNNER-OPTIONS --wineserver WINESERVER"""

import os
import shutil
import subprocess
import sys

import faults
from harness.operations import Passage
from runners.base import (TIMEOUT, Runner, command_line, read_files, run_process,
                          scratch_beside, write_batch)

HOLDS = {"write", "read-exclusive", "read-shared"}
# The ways no_stdout.exe starts a program: with standard output INVALID_HANDLE_VALUE or NULL.
NO_STDOUT = {"stdout-invalid": "invalid", "stdout-null": "null"}


def windows_path(path):
    """The name Wine gives a host path: the host's root is drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class WineRunner(Runner):
    name = "wine"
    newline = b"\r\n"
    POSITION_BITS = 32  # _lseek
    CAN = frozenset({"command line", "long names"} | {"hold " + hold for hold in HOLDS}
                    | {"streams " + streams for streams in NO_STDOUT})
    # Not a write that returns 0: Wine asks the file system again for as long
    # as it writes nothing, and the program never gets an answer.
    FAULTS = {"fuse": {"read_error", "early_end", "short_reads", "write_error"}}
    # Wine hands each read and write of the program's to the file system as
    # it is, but adds two reads of its own: 23 bytes at 0 as it opens the
    # file, and, after a read gave fewer bytes than asked, one at its end for
    # the rest (it reads a regular file until it has them all or none).
    LOGS = {faults.FILE_SYSTEM_LOG: Passage(probe=23, completes_short_reads=True)}

    def __init__(self, options, case=None):
        super().__init__(options, case)
        self.env = dict(os.environ, WINEPREFIX=os.path.abspath(options.wineprefix),
                        WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                        WINEARCH="win32", DISPLAY="")

    def run_windows(self, arguments, directory, **options):
        """Runs a Windows program (a path, or one of Wine's own such as cmd)
        with its arguments, in the directory."""
        return run_process(self.emulator + arguments, directory, env=self.env, **options)

    def helper(self, name):
        return os.path.join(self.helpers, name)

    def quillfen_line(self, line):
        """The command line that starts the program with the given one."""
        return '"%s" %s' % (windows_path(self.program), line)

    def spawn(self, directory, run):
        return subprocess.Popen(self.emulator + [self.program] + run.args, cwd=directory,
                                env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL)

    def start(self, directory, run, mechanism, log=None):
        line = run.command_line if run.command_line is not None else command_line(run.args)
        if run.hold:
            # Another program holds the image open while quillfen tries it.
            arguments = [self.helper("hold_open.exe"), run.hold, run.args[0],
                         self.quillfen_line(line)]
        elif run.streams:
            arguments = [self.helper("no_stdout.exe"), NO_STDOUT[run.streams],
                         self.quillfen_line(line)]
        elif run.command_line is not None:
            # cmd hands the program the command line as written in the batch
            # file, quotes and all.
            return self.run_lines(directory, [line])[0]
        else:
            arguments = [self.program] + run.args
        done = self.run_windows(arguments, directory)
        return done.stdout, done.returncode

    def run_script(self, directory, lines, timeout=TIMEOUT):
        """Runs the lines as one batch file in one cmd, in the directory;
        "{out}" in a line stands for a scratch folder beside the directory,
        whose files are given back afterwards, name -> bytes, with cmd's
        own output as "" and its status as None."""
        scratch = scratch_beside(directory, "cmd-")
        try:
            batch = os.path.join(scratch, "RUN.BAT")
            write_batch(batch, ["@echo off"] + [line.replace("{out}", windows_path(scratch))
                                                for line in lines])
            done = self.run_windows(["cmd", "/c", windows_path(batch)], directory,
                                    timeout=timeout)
            os.remove(batch)
            files = read_files(scratch)
            files[""], files[None] = done.stdout, done.returncode
            return files
        finally:
            shutil.rmtree(scratch)

    def run_lines(self, directory, lines):
        """Runs quillfen with each command line, from one batch file in one
        cmd; (stdout, status) for each. Each line's double quotes must pair
        up: cmd takes a redirection after an open quote as part of the
        argument."""
        text = []
        for number, line in enumerate(lines):
            text.append('%s > "{out}\\R%d.OUT"' % (self.quillfen_line(line), number))
            text.append('echo %%ERRORLEVEL%% > "{out}\\R%d.ST"' % number)
        files = self.run_script(directory, text, TIMEOUT * max(1, len(lines) // 10))
        return [(files["R%d.OUT" % number], int(files["R%d.ST" % number].strip()))
                for number in range(len(lines))]

    def run_batch(self, directory, argument_lists):
        return self.run_lines(directory, [command_line(args) for args in argument_lists])


def main():
    import runners
    from harness.report import parser

    options = parser(__doc__)
    options.add_argument("action", choices=["create", "stop"])
    runners.add_options(options)
    options.add_argument("--wineserver", required=True)
    options = options.parse_args(["--runner", "wine"] + sys.argv[1:])
    runner = WineRunner(options)
    if options.action == "create":
        shutil.rmtree(options.wineprefix, ignore_errors=True)
        runner.run_windows(["wineboot", "--init"], None, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=300, check=True)
    run_process([options.wineserver, "-k" if options.action == "stop" else "-w"], None,
                env=runner.env, stdout=None, timeout=300)
    return 0


if __name__ == "__main__":
    sys.exit(main())
