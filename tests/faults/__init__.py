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

from dataclasses import dataclass

# The fault kinds, and what each fault means whichever mechanism makes it:
# which calls fail (one, or every one from a point on), how, and the values
# a case gives it (the table's Fault fields, `at` and `error`). A mechanism
# makes a kind as it is said here, or leaves it out and says why (made_by).
READ_ERROR, EARLY_END, SHORT_READS = "read_error", "early_end", "short_reads"
WRITE_ERROR, WRITE_ZERO = "write_error", "write_zero"
SEEK_ERROR, POSITION_ERROR, END_ERROR = "seek_error", "position_error", "end_error"

REQUIRED = "required"  # a value with no default: the case must give it
# The errors a failed write may be given, by their errno names.
WRITE_ERRORS = ("ENOSPC", "EIO")


@dataclass(frozen=True)
class Value:
    """One value a kind takes: what it means, the words it may be (a
    tuple) or else a count of bytes from 0 up (int), and its default."""
    meaning: str
    allowed: object
    default: object = REQUIRED

    def check(self, value):
        """The value, or else why it is none of those allowed."""
        if self.allowed is int:
            if not isinstance(value, int) or isinstance(value, bool) or value < 0:
                return "%r is no count of bytes (a whole number from 0)" % (value,)
        elif value not in self.allowed:
            return "%r is none of %s" % (value, ", ".join(self.allowed))
        return None

    def parse(self, text):
        """The value from a command line's word (failing_fs.py's)."""
        return int(text) if self.allowed is int else text


@dataclass(frozen=True)
class Kind:
    """A kind of fault: what fails (`calls`: "one" call, or "every" call
    from the first that the fault is on), in words; the values it takes, by
    field; and for a failed move of the file pointer, the origin it fails,
    numbered as lseek's whence and as AL of DOS's function 42h."""
    name: str
    meaning: str
    calls: str
    values: tuple = ()  # ((field, Value), ...), in the order of a command line
    origin: int = None
    file_system: bool = False  # whether a file system sees the calls it fails


OFFSET = Value("the offset of the first byte the fault is on", int)
KIND_TABLE = {kind.name: kind for kind in [
    Kind(READ_ERROR, "every read that reaches offset `at` or beyond fails (EIO; DOS: error 30, "
         "read fault)", "every", (("at", OFFSET),), file_system=True),
    Kind(EARLY_END, "the reads end at offset `at`, though the size says more: a read across "
         "it gives the bytes before it, and every read from it on gives none", "every",
         (("at", OFFSET),), file_system=True),
    Kind(SHORT_READS, "every read gives at most `at` bytes", "every",
         (("at", Value("the most bytes a read gives", int)),), file_system=True),
    Kind(WRITE_ERROR, "every write fails with `error`, nothing written (DOS: error 39, disk "
         "full, for ENOSPC; 29, write fault, for EIO)", "every",
         (("error", Value("the errno name of the error", WRITE_ERRORS)),), file_system=True),
    Kind(WRITE_ZERO, "every write returns 0: nothing written, no error", "every",
         file_system=True),
    # Failed moves of the file pointer, which no file system sees: the seek
    # to the last byte (from the start), the position query (from the
    # current position) and the end query (from the end).
    Kind(SEEK_ERROR, "every move of the file pointer from the start fails (EIO; DOS: error 25, "
         "seek error)", "every", origin=0),
    Kind(POSITION_ERROR, "every move of the file pointer from the current position fails "
         "(EIO; DOS: error 25)", "every", origin=1),
    Kind(END_ERROR, "every move of the file pointer from the end fails (EIO; DOS: error 25)",
         "every", origin=2),
]}
KINDS = frozenset(KIND_TABLE)
FILE_SYSTEM_FAULTS = frozenset(kind.name for kind in KIND_TABLE.values() if kind.file_system)
POINTER_ORIGINS = {kind.name: kind.origin for kind in KIND_TABLE.values()
                   if kind.origin is not None}
FIELDS = ("at", "error")  # the table's Fault fields that a kind's values are


def fault_values(kind, given):
    """The values of a fault of KIND, from GIVEN (field -> value, None where
    not given), its defaults filled in; ValueError, naming the fault and
    the value, where one is missing, is not the kind's or is none of those
    allowed, so that a case spelt wrong fails as the tests are registered."""
    shown = "Fault(%s)" % ", ".join([kind] + ["%s=%r" % (name, value)
                                              for name, value in given.items()
                                              if value is not None])
    if kind not in KIND_TABLE:
        raise ValueError("%s: the fault %r is none of %s" % (shown, kind,
                                                             ", ".join(sorted(KIND_TABLE))))
    takes = dict(KIND_TABLE[kind].values)
    values = {}
    for name, value in given.items():
        if value is not None and name not in takes:
            raise ValueError("%s: %s takes no %s (it takes %s)" % (
                shown, kind, name, ", ".join(takes) or "no value"))
    for name, wanted in takes.items():
        value = given.get(name)
        if value is None:
            if wanted.default == REQUIRED:
                raise ValueError("%s: %s needs %s, %s" % (shown, kind, name, wanted.meaning))
            value = wanted.default
        wrong = wanted.check(value)
        if wrong:
            raise ValueError("%s: %s's %s %s" % (shown, kind, name, wrong))
        values[name] = value
    return values


def arguments(fault):
    """The fault as words of a command line, KIND [VALUE...] in the order
    of its values (failing_fs.py's); none for no fault."""
    if fault is None:
        return []
    return [fault.kind] + [str(getattr(fault, name)) for name, _ in KIND_TABLE[fault.kind].values]


def parse_arguments(words):
    """(kind, {field: value}) from arguments()' words; ValueError where they
    are no fault of the table."""
    kind, rest = words[0], list(words[1:])
    if kind not in KIND_TABLE:
        raise ValueError("no fault %r: the faults are %s" % (kind, ", ".join(sorted(KIND_TABLE))))
    takes = KIND_TABLE[kind].values
    if len(rest) != len(takes):
        raise ValueError("%s takes %d value(s) (%s), not %d" % (
            kind, len(takes), " ".join(name for name, _ in takes), len(rest)))
    values = {name: wanted.parse(text) for (name, wanted), text in zip(takes, rest)}
    fault_values(kind, values)
    return kind, values


# The mechanisms, by the word a test's name carries, and the kinds each can
# make; a runner says which it has (Runner.FAULTS_MADE).
FUSE, PRELOAD, INT21 = "fuse", "preload", "int21"
# The kinds that FAULTS.EXE's hook cannot make, each with the reason; it
# makes every other (int21.py's CALLS has a call for each).
NOT_BY_INT21 = {}
MECHANISMS = {FUSE: FILE_SYSTEM_FAULTS, PRELOAD: frozenset(POINTER_ORIGINS),
              INT21: KINDS - set(NOT_BY_INT21)}
# The status each mechanism ends with where it never made its fault (the
# preloaded library's is the program's own, which inject_faults.cpp sets).
NEVER_MADE = {FUSE: 3, PRELOAD: 99, INT21: 103}


class Made(frozenset):
    """The kinds a mechanism makes on one runner's platform, and the kinds
    left out (`left_out`: kind -> why the platform does not pass it on)."""

    def __new__(cls, kinds, left_out):
        made = super().__new__(cls, kinds)
        made.left_out = dict(left_out)
        return made


def made_by(mechanism, but=None):
    """The kinds a mechanism makes, but those of BUT (kind -> the reason the
    runner's platform does not pass it on, said beside the cases at
    configure). A word that is none of the mechanism's, or a reason left
    empty, fails."""
    but = dict(but or {})
    unknown = set(but) - MECHANISMS[mechanism]
    if unknown:
        raise ValueError("%s makes no %s" % (mechanism, ", ".join(sorted(unknown))))
    unsaid = sorted(kind for kind, reason in but.items() if not reason)
    if unsaid:
        raise ValueError("%s leaves out %s without saying why" % (mechanism, ", ".join(unsaid)))
    return Made(MECHANISMS[mechanism] - set(but), but)

# The logs, by the layer that keeps each.
FILE_SYSTEM_LOG = "file system"
PRELOADED_LOG = "preloaded library"
INT21_LOG = "INT 21h"


class FaultNotMade(RuntimeError):
    """A run asked a mechanism for a fault that it never made: the run did
    not test what its case says."""
