# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""How a test starts another process: with no standard input, and bound to
the test's own life. A test has no time limits of its own: CTest's TIMEOUT
ends a test that hangs, and names it, and the kernel then kills every
process the test started (PR_SET_PDEATHSIG), an emulator among them."""

import ctypes
import os
import signal
import subprocess

PR_SET_PDEATHSIG = 1
libc = ctypes.CDLL(None, use_errno=True)


def bound_to_parent(setup=None):
    """What the child runs before the command: SIGKILL once its parent
    ends (or at once, where it already has), then SETUP."""
    parent = os.getpid()

    def prepare():
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
        if os.getppid() != parent:
            os._exit(1)
        if setup is not None:
            setup()

    return prepare


def start_process(command, directory=None, env=None, stdin=subprocess.DEVNULL, setup=None,
                  **options):
    """The command started in the directory, not waited for."""
    return subprocess.Popen(command, cwd=directory, env=env, stdin=stdin,
                            preexec_fn=bound_to_parent(setup), **options)


def run_process(command, directory=None, env=None, stdout=subprocess.PIPE, setup=None,
                **options):
    """The command run to its end in the directory (CompletedProcess)."""
    return subprocess.run(command, cwd=directory, env=env, stdin=subprocess.DEVNULL,
                          stdout=stdout, preexec_fn=bound_to_parent(setup), **options)
