# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The preloaded library (inject_faults.cpp), as the POSIX runner gives it
to a program: the environment that makes it fail the image's moves of the
file pointer from one origin, log them, or log every call of the
program's on its files where no file system can."""

import faults

# The program's status when the library never made its fault (inject_faults.cpp's).
NEVER_MADE = faults.NEVER_MADE[faults.PRELOAD]


def environment(env, library, fault=None, log=None, calls=False, emulator_variable=None):
    """ENV with the library preloaded: failing the moves that FAULT (a
    pointer fault of the table) names, appending their lines (with CALLS,
    every call's) to the file LOG. Through an emulator, LD_PRELOAD would
    reach the emulator's own loader too: EMULATOR_VARIABLE (qemu-user's
    QEMU_SET_ENV) gives it to the program alone."""
    env = dict(env)
    if log is not None:
        env["QUILLFEN_LOG"] = log
    if calls:
        env["QUILLFEN_LOG_CALLS"] = "1"
    if fault is not None:
        env["QUILLFEN_FAULT"] = str(faults.POINTER_ORIGINS[fault.kind])
    if emulator_variable:
        env[emulator_variable] = "LD_PRELOAD=" + library
    else:
        env["LD_PRELOAD"] = library
    return env


def program_status(status, fault):
    """The program's status; FaultNotMade where the library never made the fault."""
    if fault is not None and status == NEVER_MADE:
        raise faults.FaultNotMade("the preloaded library never made its fault %s" % (fault,))
    return status
