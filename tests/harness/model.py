# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""What a case of the table is made of, and what the program prints: the
words that cases/ writes its table in and that the runners read, without
the table itself."""

import os
from dataclasses import dataclass, field

ALREADY = "The checksum is already correct."
WRONG = "The checksum was wrong."
NO_NAME = "No dang filename specified."
NO_OPEN = "Can't open the stupid file for writing."
EMPTY = "The file is fucking empty."
NO_READ = "Can't read the stupid file."
NO_WRITE = "Can't write the stupid file."
OLD_CPU = "Needs an 80386 or later."

DIRECTORY = object()  # a file entry that is a directory instead


@dataclass(frozen=True)
class Fault:
    """An I/O fault on the image alone; each runner realises it from the
    layer its platform has (a file system, DOS, a preloaded library).

    kind: a fault of the file system's (faults/failing_fs.py owns their
          words): reads that fail from offset `at`, reads that end at
          `at`, reads of at most `at` bytes, a write that fails (`error`:
          "ENOSPC" or "EIO") or returns 0; or a failed move of the file
          pointer, by its origin (faults.SEEK_ORIGINS)
    """
    kind: str
    at: int = None
    error: str = None


@dataclass
class Run:
    args: list = None         # the arguments after the program's name
    status: int = None
    lines: list = field(default_factory=list)  # what it prints after the banner
    command_line: str = None  # a raw command line, where quoting is the point
    hold: str = None          # how another program holds the image meanwhile
    streams: str = None       # how the parent gives it its standard streams
    fault: Fault = None
    banner: bool = True       # whether the banner comes before the lines

    def needs(self):
        """What a runner must be able to do for this run, as words."""
        needs = set()
        if self.command_line is not None:
            needs.add("command line")
        if self.hold:
            needs.add("hold " + self.hold)
        if self.streams:
            needs.add("streams " + self.streams)
        if self.fault:
            needs.add("fault " + self.fault.kind)
        return needs


@dataclass
class Case:
    name: str
    files: dict               # name -> bytes, or DIRECTORY
    runs: list
    after: dict = None        # name -> bytes expected afterwards; None: as before
    readonly: tuple = ()      # names made truly unwritable, even for root
    processor: str = None     # "8086" or "286": an older processor than the 80386
    long_names: bool = None   # True or False: the DOS must offer long names, or not

    def needs(self):
        needs = set().union(*(run.needs() for run in self.runs))
        if self.processor:
            needs.add("processor " + self.processor)
        if self.long_names is not None:
            needs.add("long names" if self.long_names else "no long names")
        return needs

    @property
    def fault(self):
        faults = [run.fault for run in self.runs if run.fault]
        return faults[0] if faults else None


def banner():
    """The banner's three lines; the version is project(VERSION), which the
    test registration passes on as QUILLFEN_VERSION."""
    return ["Quillfen v" + os.environ["QUILLFEN_VERSION"], "by the Quillfen developers", ""]
