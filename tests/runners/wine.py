# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The Windows build, run by the emulator that CMake names (Wine) in a
prefix of the build tree's own; its shell is cmd. Every Windows program
here, quillfen.exe, its helpers and cmd, is started through Wine with the
prefix's environment.

As a script, it makes the fresh, quiet 32-bit prefix of one test run, or
stops its server afterwards:
  python3 -m runners.wine create|stop RUNNER-OPTIONS --wineserver WINESERVER"""

import os
import shutil
import subprocess
import sys

import faults
from harness import model
from harness.operations import ReadsSeen
from runners.base import (Runner, program_status, quote, run_process, start_process,
                          write_batch)

# The setups of the standard streams that without_stdout.exe gives the
# program it starts: standard output INVALID_HANDLE_VALUE, or NULL.
WITHOUT_STDOUT = {"stdout-invalid": "invalid", "stdout-null": "null"}


def windows_path(path):
    """The name Wine gives a host path: the host's root is drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class WineRunner(Runner):
    name = "wine"
    newline = b"\r\n"
    POSITION_BITS = 32  # _lseek
    # hold_open.exe holds the image open in each way of model.HELD_OPEN;
    # serve_pipe.exe serves a named pipe for the program to be given. Wine
    # shows a file that nobody may write as read-only.
    REALISES = frozenset([model.COMMAND_LINE, model.LONG_NAMES, model.READ_ONLY_BY_MODE,
                          model.streams("stdout-image")]
                         + [model.held_open(mode) for mode in model.HELD_OPEN]
                         + [model.streams(setup) for setup in WITHOUT_STDOUT]
                         + [model.not_a_file(kind) for kind in ("NUL", "CON", "named-pipe")])
    FAULTS_MADE = {faults.FUSE: faults.made_by(faults.FUSE, but={
        faults.WRITE_ZERO: "Wine asks the file system again for as long as a write writes "
        "nothing, and the program never gets an answer"})}
    SCRIPT = "RUN.BAT"
    # Wine hands each read and write of the program's to the file system as
    # it is, but adds reads of its own: 23 bytes at 0 as it opens the file,
    # and again as the program asks for its type (GetFileType); and, after a
    # read gave fewer bytes than asked, one at its end for the rest (it reads
    # a regular file until it has them all or none).
    LAYERS = {faults.FILE_SYSTEM_LOG: ReadsSeen(probe=23, probes=2, completes_short_reads=True)}

    def __init__(self, options, case=None):
        super().__init__(options, case)
        self.env = dict(os.environ, WINEPREFIX=os.path.abspath(options.wineprefix),
                        WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                        WINEARCH="win32", DISPLAY="")

    def run_windows(self, arguments, directory, **options):
        """Runs a Windows program (a path, or one of Wine's own such as cmd)
        with its arguments, in the directory."""
        return run_process(self.emulator + arguments, directory, env=self.env, **options)

    def spawn(self, directory, run):
        return start_process(self.emulator + [self.program] + run.args, directory,
                             env=self.env, stdout=subprocess.DEVNULL)

    def run_in(self, directory, run, mechanism, log=None):
        helper = None
        if run.streams == "stdout-image":
            # quillfen IMAGE >> IMAGE, as cmd redirects it: the redirection
            # first (redirected() says why); its output goes into the image.
            lines = [">> %s %s" % (quote(run.args[0]), self.program_line(run))]
            found = self.run_shell(directory, lines + self.status_lines("STATUS"))
            return b"", self.read_status(found, "STATUS")
        if run.not_a_file == "named-pipe":
            helper = "serve_pipe.exe"
            pipe = r"\\.\pipe\quillfen-%d" % os.getpid()
            arguments = [pipe, "%s %s" % (self.shell_program(), quote(pipe))]
        elif run.held_open:
            # Another program holds the image open while quillfen tries it.
            helper = "hold_open.exe"
            arguments = [run.held_open, run.args[0], self.program_line(run)]
        elif run.streams:
            helper = "without_stdout.exe"
            arguments = [WITHOUT_STDOUT[run.streams], self.program_line(run)]
        elif run.command_line is not None:
            # cmd hands the program the command line as written in the batch
            # file, quotes and all.
            return self.run_batch(directory, [run])[0]
        else:
            arguments = [self.program] + self.arguments(run)
        # Its standard error is not looked at: Wine's server and services,
        # started by whichever program came first, write their own
        # complaints to the one they inherit, and hold it open for seconds.
        done = self.run_windows([self.helper(helper)] + arguments if helper else arguments,
                                directory)
        return done.stdout, program_status(helper, done.returncode)

    def run_batch(self, directory, runs):
        return self.run_commands(directory, [self.program_line(run) for run in runs])

    def shell_program(self):
        return quote(windows_path(self.program))

    def out(self, name):
        return '"{out}\\%s"' % name

    def redirected(self, line, name):
        # The redirection first: after a quote that the line leaves open, cmd
        # would take it for part of the last argument.
        return "> %s %s" % (self.out(name), line)

    def status_lines(self, name):
        return ["echo %%ERRORLEVEL%% > %s" % self.out(name)]

    def call_line(self, script, arguments):
        # A cmd of its own, which ends with the script's ERRORLEVEL: after a
        # CALL of a batch file Wine's cmd turns any other than 0 into 1.
        return "cmd /c %s %s" % (self.out(script), " ".join(arguments))

    def write_script(self, scratch, lines):
        script = os.path.join(scratch, self.SCRIPT)
        write_batch(script, ["@echo off"] + [line.replace("{out}", windows_path(scratch))
                                             for line in lines])
        return script

    def script_command(self, script):
        return self.emulator + ["cmd", "/c", windows_path(script)]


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
                           stderr=subprocess.DEVNULL, check=True)
    run_process([options.wineserver, "-k" if options.action == "stop" else "-w"], None,
                env=runner.env, stdout=None)
    return 0


if __name__ == "__main__":
    sys.exit(main())
