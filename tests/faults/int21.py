# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""FAULTS.EXE, as the DOS runners drive it: its command line, its own
statuses and its log of the program's INT 21h calls on the image. What each
word of its command line does is said where it is taken apart, in
dos/faults.cpp; the words are made here and nowhere else:

  FAULTS LOG CALL EFFECT PROGRAM [ARGUMENT...]"""

import faults
from harness.operations import READ_SIZE, Operation

PROGRAM = "FAULTS.EXE"  # on D:, with the other helpers
LOG = "CALLS.LOG"       # its log, on D:
HELD = "HELD"           # made beside its log when it holds a call: the screen then
SCREEN_SIZE = 80 * 25 * 2  # what HELD holds once it is written and closed

# The DOS error codes it answers a failed call with.
DOS_READ_FAULT, DOS_WRITE_FAULT, DOS_DISK_FULL, DOS_SEEK_ERROR = 30, 29, 39, 25
# Its own statuses, above any of the program's.
NEVER_MADE = faults.NEVER_MADE[faults.INT21]
OWN_STATUSES = {100: "it could not read its arguments", 101: "it could not start the program",
                NEVER_MADE: "the program never made the call that the fault or the hold is on",
                104: "its log could not hold every call, or could not be written"}
# CALL and EFFECT for a run that is only logged.
LOGGED_ONLY = ["-", "-"]


def the_read_at(fault, size):
    """The read that reaches offset `at`; past the end, the one that finds
    it: R<n> fails that read and every one after it, as the table's read
    faults mean."""
    blocks = fault.at // READ_SIZE if fault.at < size else -(-size // READ_SIZE)
    return "R%d" % (blocks + 1)


# The DOS error a failed write answers, for each errno the table's write
# error may be.
WRITE_ERROR_CODES = {"ENOSPC": DOS_DISK_FULL, "EIO": DOS_WRITE_FAULT}
if set(WRITE_ERROR_CODES) != set(faults.WRITE_ERRORS):
    raise ValueError("FAULTS.EXE has no DOS error for %s"
                     % ", ".join(sorted(set(faults.WRITE_ERRORS) - set(WRITE_ERROR_CODES))))

# CALL and EFFECT for each kind of fault of the table, on an image of SIZE
# bytes read in 512-byte blocks, meaning what the table says.
CALLS = {
    faults.READ_ERROR: lambda fault, size: [the_read_at(fault, size), "F%d" % DOS_READ_FAULT],
    faults.EARLY_END: lambda fault, size: [the_read_at(fault, size), "Z"],
    faults.SHORT_READS: lambda fault, size: ["R*", "L%d" % fault.at],
    faults.WRITE_ERROR: lambda fault, size: ["W", "F%d" % WRITE_ERROR_CODES[fault.error]],
    faults.WRITE_ZERO: lambda fault, size: ["W", "Z"],
}
CALLS.update({kind: lambda fault, size: ["S%d" % faults.POINTER_ORIGINS[fault.kind],
                                         "F%d" % DOS_SEEK_ERROR]
              for kind in faults.POINTER_ORIGINS})
# Every kind the INT 21h mechanism is said to make has its call, or the
# tests do not register.
if set(CALLS) != faults.MECHANISMS[faults.INT21]:
    raise ValueError("FAULTS.EXE has no call for %s"
                     % ", ".join(sorted(faults.MECHANISMS[faults.INT21] - set(CALLS))))


def cannot_make(fault, case):
    """Why FAULTS.EXE cannot make the fault as the table means it on the
    case's image; None where it can. It fails or empties whole reads: reads
    that end inside a block (a read across `at` giving the bytes before it)
    are not among its effects."""
    if fault.kind == faults.EARLY_END and fault.at % READ_SIZE:
        return ("FAULTS.EXE ends the reads only at a read's start, a multiple of %d bytes, "
                "and %d is not one" % (READ_SIZE, fault.at))
    return None


def fault_call(fault, size):
    """CALL and EFFECT for a fault of the table, on an image of SIZE bytes."""
    return CALLS[fault.kind](fault, size)


def hold_call(number, when):
    """CALL and EFFECT that hold the NUMBER-th logged call, WHEN "before"
    DOS has it or "after"."""
    return ["H%d" % number, {"before": "B", "after": "A"}[when]]


def command(drive, call, program_line):
    """The batch line that runs PROGRAM_LINE under FAULTS.EXE, both on DRIVE
    (such as D:\\), with its log there too."""
    return "%s%s %s%s %s %s" % (drive, PROGRAM, drive, LOG, " ".join(call), program_line)


def program_status(status, call):
    """The program's status, from FAULTS.EXE's; FaultNotMade, or another
    error, where the status is one of FAULTS.EXE's own."""
    if status == NEVER_MADE and call != LOGGED_ONLY:
        raise faults.FaultNotMade("FAULTS.EXE %s: %s (status %d)"
                                  % (" ".join(call), OWN_STATUSES[status], status))
    if status in OWN_STATUSES:
        raise RuntimeError("FAULTS.EXE %s failed: %s (status %d)"
                           % (" ".join(call), OWN_STATUSES[status], status))
    return status


DOS_ORIGINS = {0: "set", 1: "cur", 2: "end"}
DOS_ACCESS = {0: "rdonly", 1: "wronly", 2: "rdwr"}


def read_log(text):
    """The operations in FAULTS.EXE's log ("AX BX CX DX > AX DX C" a call,
    in hex), in order; an operation of the image's handle has no path. DOS
    keeps the file pointer, so where a read or write is comes from the
    answers before it: an open puts it at 0, and each call moves it. Each
    line is shown with what it means."""
    operations, position = [], 0
    for line in text.splitlines():
        passed, answered = line.split(" > ")
        ax, bx, cx, dx = (int(field, 16) for field in passed.split())
        ax_out, dx_out, carry = answered.split()
        ax_out, dx_out = int(ax_out, 16), int(dx_out, 16)
        result = "DOS error %d" % ax_out if carry == "1" else ax_out
        function = ax >> 8

        def shown(meaning):
            return "%s  (%02Xh %s -> %s)" % (line, function, meaning, result)

        if function in (0x3d, 0x6c, 0x71):
            access, action = (ax & 3, 1) if function == 0x3d else (bx & 3, dx)
            flags = {DOS_ACCESS.get(access, "access%d" % access)}
            flags |= {"creat"} if action & 0x10 else set()
            flags |= {"trunc"} if action & 0x02 else set()
            operations.append(Operation("open", result=result, flags=frozenset(flags),
                                        line=shown("open " + "|".join(sorted(flags)))))
            position = 0
        elif function in (0x3c, 0x5a, 0x5b):
            operations.append(Operation("create", result=result, line=shown("create")))
        elif function == 0x40 and cx == 0:
            operations.append(Operation("truncate", size=position, result=result,
                                        line=shown("write of 0 bytes: cut at %d" % position)))
        elif function in (0x3f, 0x40):
            kind = "read" if function == 0x3f else "write"
            operations.append(Operation(kind, None, position, cx, result,
                                        line=shown("%s %d at %d" % (kind, cx, position))))
            position += 0 if carry == "1" else ax_out
        elif function == 0x42:
            offset = (cx << 16 | dx) - (1 << 32 if cx & 0x8000 else 0)
            if carry == "0":
                position = result = dx_out << 16 | ax_out
            origin = DOS_ORIGINS.get(ax & 0xff, "?")
            operations.append(Operation("seek", None, offset, None, result, frozenset([origin]),
                                        shown("move to %s %+d" % (origin, offset))))
        elif function == 0x3e:
            operations.append(Operation("release", result=result, line=shown("close")))
        elif function in (0x68, 0x6a):
            operations.append(Operation("fsync", result=result, line=shown("commit")))
        else:
            operations.append(Operation("call %02Xh" % function, result=result, line=shown("")))
    return operations
