# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""How a test starts another process, with no standard input and bound to
the test's own life, and how it waits for one. A test has no time limits of
its own: CTest's TIMEOUT ends a test that hangs, and names it, and the
kernel then kills every process the test started (PR_SET_PDEATHSIG), an
emulator among them; a wait that goes on says what it waits for, so that
the output of a test that timed out says where it hung."""

import ctypes
import os
import signal
import subprocess
import sys
import time

PR_SET_PDEATHSIG = 1
# Seconds a wait goes on before it says what it waits for, and then between
# its sayings.
FIRST_SAID, SAID_AGAIN = 30, 300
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


def run_streamed(command, directory=None, env=None, setup=None, text=False, **options):
    """The command run to its end in the directory, its standard output
    and error together printed here a line at a time as they come, so that
    the test's log holds them up to the last line even where CTest's
    TIMEOUT ends the test; CompletedProcess, whose stdout holds all of it
    (str where TEXT, else bytes)."""
    process = start_process(command, directory, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, setup=setup, **options)
    kept = []
    with process.stdout:
        for line in iter(process.stdout.readline, b""):
            kept.append(line)
            sys.stdout.buffer.write(line)
            sys.stdout.flush()
    process.wait()
    output = b"".join(kept)
    return subprocess.CompletedProcess(command, process.returncode,
                                       output.decode(errors="replace") if text else output)


def wait_for(came, what, every):
    """What CAME() gives first that is not None, False or empty, asked every
    EVERY seconds; after 30 s, and every 5 minutes after, it says that it
    still waits for WHAT (or for what WHAT() says, then)."""
    started = time.monotonic()
    say_at = FIRST_SAID
    while True:
        got = came()
        if got:
            return got
        waited = time.monotonic() - started
        if waited >= say_at:
            print("still waiting after %d s for %s" % (waited, what() if callable(what) else what),
                  flush=True)
            say_at += SAID_AGAIN
        time.sleep(every)
