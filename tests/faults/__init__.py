# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The faults that the table makes on the image, each named once here, and
the mechanisms that make them: the failing file system (file_system.py
mounts failing_fs.py), the preloaded library (preload.py, for
inject_faults.cpp) and FAULTS.EXE's INT 21h hook under DOS (int21.py, for
dos/). Each mechanism also logs what the program does to the image; the
file system and FAULTS.EXE can hold it at one operation. Nothing here
needs more than Python's standard library: failing_fs.py, which Debian's
own python3 runs, takes its words from here too."""

# Faults of the image's reads and writes, which a file system can make;
# `at` and `error` are the table's Fault fields.
READ_ERROR = "read_error"    # every read that reaches offset `at` or beyond fails (EIO)
EARLY_END = "early_end"      # the reads end at offset `at`, though the size says more
SHORT_READS = "short_reads"  # each read gives at most `at` bytes
WRITE_ERROR = "write_error"  # every write fails with `error` ("ENOSPC" or "EIO")
WRITE_ZERO = "write_zero"    # every write returns 0: nothing written, no error
FILE_SYSTEM_FAULTS = frozenset({READ_ERROR, EARLY_END, SHORT_READS, WRITE_ERROR, WRITE_ZERO})

# Failed moves of the file pointer, which no file system sees, by the
# origin each fails, numbered as lseek's whence and as AL of DOS's function
# 42h: the seek to the last byte (from the start), the position query (from
# the current position) and the end query (from the end).
SEEK_ERROR, POSITION_ERROR, END_ERROR = "seek_error", "position_error", "end_error"
POINTER_ORIGINS = {SEEK_ERROR: 0, POSITION_ERROR: 1, END_ERROR: 2}

KINDS = FILE_SYSTEM_FAULTS | frozenset(POINTER_ORIGINS)

# The mechanisms, by the word a test's name carries, and the kinds each can
# make; a runner says which it has (Runner.FAULTS_MADE).
FUSE, PRELOAD, INT21 = "fuse", "preload", "int21"
MECHANISMS = {FUSE: FILE_SYSTEM_FAULTS, PRELOAD: frozenset(POINTER_ORIGINS), INT21: KINDS}


def made_by(mechanism, but=()):
    """The kinds a mechanism makes, but those named: for a runner whose
    platform does not pass them on. A word that is none of them fails."""
    unknown = set(but) - MECHANISMS[mechanism]
    if unknown:
        raise ValueError("%s makes no %s" % (mechanism, ", ".join(sorted(unknown))))
    return MECHANISMS[mechanism] - set(but)

# The logs, by the layer that keeps each.
FILE_SYSTEM_LOG = "file system"
PRELOADED_LOG = "preloaded library"
INT21_LOG = "INT 21h"


class FaultNotMade(RuntimeError):
    """A run asked a mechanism for a fault that it never made: the run did
    not test what its case says."""
