# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The words that the table of cases (cases/) is written in and that the
runners read: what the program prints, what a run needs of its runner
beyond its arguments, and what a case is made of."""

import os
from dataclasses import dataclass, field, replace

import faults

ALREADY = "The checksum is already correct."
WRONG = "The checksum was wrong."
NO_NAME = "No dang filename specified."
NO_OPEN = "Can't open the stupid file for writing."
EMPTY = "The file is fucking empty."
NO_READ = "Can't read the stupid file."
NO_WRITE = "Can't write the stupid file."
OLD_CPU = "Needs an 80386 or later."

DIRECTORY = object()  # a file entry that is a directory instead

# How another program holds the image open while quillfen runs: with write
# access, sharing everything; with read access, sharing reading only; with
# read access, sharing both.
HELD_OPEN = ("write", "read-exclusive", "read-shared")
# How a parent gives the program its standard streams: standard output
# closed (alone, with standard error, or with input and error too), on a
# full device, on a pipe whose reader has gone, on Windows no standard
# output handle at all (INVALID_HANDLE_VALUE, NULL), or appended to the
# image itself (quillfen IMAGE >> IMAGE); or standard input redirected from
# the image, named as /dev/stdin (quillfen /dev/stdin < IMAGE), the one
# setup whose output is seen (OUTPUT_SEEN).
STREAM_SETUPS = ("stdout-closed", "stdout-stderr-closed", "all-closed", "stdout-full",
                 "stdout-broken-pipe", "stdout-invalid", "stdout-null", "stdout-image",
                 "stdin-image")
OUTPUT_SEEN = (None, "stdin-image")
# What the argument names where it is no file on a disk, each made by a
# runner whose platform has it: a FIFO whose writer has finished (its bytes
# still in it), a shell's process substitution (a pipe at /dev/fd/N), a
# terminal with a line typed and waiting, /dev/null, DOS's and Windows' NUL
# and CON, a Windows named pipe.
NOT_FILES = ("fifo", "process-substitution", "terminal", "null-device", "NUL", "CON",
             "named-pipe")
PROCESSORS = ("8086", "286")  # older than the 80386 the DOS program needs

# The needs, as words: what a run or a case asks of a runner, and what a
# runner says it realises (Runner.REALISES). Every word is made here.
COMMAND_LINE = "command line"  # a raw command line, where quoting is the point
LONG_NAMES, NO_LONG_NAMES = "long names", "no long names"
# A file that only its mode makes read-only, which root may open all the same.
READ_ONLY_BY_MODE = "read-only by its mode alone"


# Known defects of a platform below the program, which a case may hold
# (Case.known_defect): its expected outcome is what the platform does, not
# what the program would do on a sound one, so that the day the platform
# mends it, the case fails and says so. A runner says by which mechanism
# its platform has each (Runner.KNOWN_DEFECTS).
HOST_WRITE_REPORTED_DONE = ("DOSBox reports a failed write of a host file as done: the program "
                            "is told that its write was made, and the file is unchanged")
KNOWN_DEFECTS = frozenset([HOST_WRITE_REPORTED_DONE])


def held_open(mode):
    return "held open " + mode


def streams(setup):
    return "streams " + setup


def processor(name):
    return "processor " + name


def not_a_file(kind):
    return "not a file: " + kind


NEEDS = frozenset([COMMAND_LINE, LONG_NAMES, NO_LONG_NAMES, READ_ONLY_BY_MODE]
                  + [held_open(m) for m in HELD_OPEN] + [streams(s) for s in STREAM_SETUPS]
                  + [processor(p) for p in PROCESSORS] + [not_a_file(k) for k in NOT_FILES])


def one_of(value, allowed, what):
    """A word of the table that is none of those it may be fails at once,
    as the tests are registered."""
    if value is not None and value not in allowed:
        raise ValueError("%s %r is none of %s" % (what, value, ", ".join(sorted(allowed))))


@dataclass(frozen=True)
class Fault:
    """An I/O fault on the image alone; faults/__init__.py's KIND_TABLE says
    what each kind means, which values it takes and their defaults, and
    each runner makes it with a mechanism its platform has. A value that is
    missing, not the kind's, or none of those allowed fails as the case is
    defined, naming the fault.

    at:    a read fault's offset, or a short read's most bytes
    error: a write error's errno name (faults.WRITE_ERRORS)
    """
    kind: str
    at: int = None
    error: str = None

    def __post_init__(self):
        values = faults.fault_values(self.kind, {name: getattr(self, name)
                                                 for name in faults.FIELDS})
        for name, value in values.items():
            object.__setattr__(self, name, value)


@dataclass
class Run:
    args: list = None         # the arguments after the program's name
    status: int = None
    lines: list = field(default_factory=list)  # what it prints after the banner
    command_line: str = None  # a raw command line, where quoting is the point
    held_open: str = None     # how another program holds the image meanwhile (HELD_OPEN)
    streams: str = None       # how the parent gives it its standard streams (STREAM_SETUPS)
    fault: Fault = None
    banner: bool = True       # whether the banner comes before the lines
    not_a_file: str = None    # what its one argument names instead of a file (NOT_FILES),
                              # which the runner makes

    def __post_init__(self):
        one_of(self.held_open, HELD_OPEN, "held open")
        one_of(self.streams, STREAM_SETUPS, "the streams")
        one_of(self.not_a_file, NOT_FILES, "what the argument names")

    def needs(self):
        """What a runner must be able to do for this run, but its fault."""
        needs = set()
        if self.command_line is not None:
            needs.add(COMMAND_LINE)
        if self.held_open:
            needs.add(held_open(self.held_open))
        if self.streams:
            needs.add(streams(self.streams))
        if self.not_a_file:
            needs.add(not_a_file(self.not_a_file))
        return needs


@dataclass
class Case:
    name: str
    files: dict               # name -> bytes, or DIRECTORY
    runs: list
    after: dict = None        # name -> bytes expected afterwards; None: as before
    readonly: tuple = ()      # names made truly unwritable, even for root
    read_only_mode: tuple = ()  # names whose mode alone lets nobody write them (0444)
    owned_by_another: tuple = ()  # names given to another user where root runs the case
    another_users_mode: int = 0o644  # their mode then
                                  # (mode 0644): only root's privilege lets it write them
    processor: str = None     # one of PROCESSORS: older than the 80386
    long_names: bool = None   # True or False: the DOS must offer long names, or not
    known_defect: str = None  # one of KNOWN_DEFECTS, whose outcome the case expects

    def __post_init__(self):
        one_of(self.processor, PROCESSORS, "the processor")
        one_of(self.known_defect, KNOWN_DEFECTS, "the known defect")

    def needs(self):
        needs = set().union(*(run.needs() for run in self.runs))
        if self.processor:
            needs.add(processor(self.processor))
        if self.long_names is not None:
            needs.add(LONG_NAMES if self.long_names else NO_LONG_NAMES)
        if self.read_only_mode:
            needs.add(READ_ONLY_BY_MODE)
        return needs

    @property
    def fault(self):
        found = [run.fault for run in self.runs if run.fault]
        return found[0] if found else None

    def image_name(self, run):
        """The file a run works on: the one it names, or else the case's
        only file; None where neither tells."""
        if run.args:
            return run.args[0]
        names = [name for name, content in self.files.items() if content is not DIRECTORY]
        return names[0] if len(names) == 1 else None


def banner():
    """The banner's three lines; the version is project(VERSION), which the
    test registration passes on as QUILLFEN_VERSION."""
    return ["Quillfen v" + os.environ["QUILLFEN_VERSION"], "by the Quillfen developers", ""]


def repeats(table):
    """[(name, earlier name)] for each case that repeats an earlier one
    under another name: the same runs, files, bytes afterwards and needs,
    which tests nothing the earlier one does not."""
    found, seen = [], {}
    for case in table:
        key = repr(replace(case, name=None))
        if key in seen:
            found.append((case.name, seen[key]))
        seen.setdefault(key, case.name)
    return found
