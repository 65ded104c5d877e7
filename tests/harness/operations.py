# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""What a run did to the files of its case, as a layer below the program
logged it (faults/: the FUSE file system, the preloaded library, FAULTS.EXE's
INT 21h hook), and the promises that every case checks from it:

  created  no file is created
  size     no file is truncated or changes its size (on DOS: no write of
           0 bytes, which cuts the file)
  writes   nothing is written unless a repair is due; then one write, of
           one byte, at N-1, after the last read; a run that ends repaired
           made it
  reads    the image is read front to back: each read asks for the same
           size, the first at 0, each at the offset where the one before
           ended, no offset twice; a run that read it whole ended with a
           read at N that gave 0

A layer sees what its platform passes on: each runner says, for each layer
it has, which reads reach it besides the program's own (ReadsSeen).
"""

from dataclasses import dataclass, field

from harness import model

# What makes or cuts a file, in any layer's words.
CREATING = {"create", "mknod", "mkdir", "link", "symlink", "rename"}


@dataclass(frozen=True)
class Operation:
    """One operation that a layer logged."""
    kind: str             # open, create, read, write, seek, truncate, fsync, flush, release, ...
    path: str = None      # the file, from the case's directory; None: the image's handle
    offset: int = None    # read, write: where, as the layer knows it; seek: the offset asked
    size: int = None      # read, write: the bytes asked for; truncate: the new length
    result: object = 0    # bytes given or written, the new position; an error's name (str)
    flags: frozenset = field(default_factory=frozenset)  # open: access mode, flags; seek: origin
    line: str = ""        # as the layer wrote it

    @property
    def failed(self):
        return isinstance(self.result, str)


@dataclass(frozen=True)
class ReadsSeen:
    """The reads that a layer of a runner's sees: the program's own, of 512
    bytes each, and those its platform adds."""
    probe: int = 0  # a read of this many bytes at 0 as the platform opens the file,
    probes: int = 1  # and how many such reads it may make before the program's first
    completes_short_reads: bool = False  # after a short read, one for the rest


READ_SIZE = 512  # what each of the program's reads asks for


def platform_reads(reads, seen):
    """The reads of READS that the platform made of its own, as SEEN says."""
    own = []
    while (seen.probe and len(own) < seen.probes and len(reads) > len(own)
           and (reads[len(own)].offset, reads[len(own)].size) == (0, seen.probe)):
        own.append(reads[len(own)])
    rest = None  # where and how much the platform asks for next, completing a read
    for op in reads[len(own):]:
        if seen.completes_short_reads and rest == (op.offset, op.size):
            own.append(op)
        if not op.failed and 0 < op.result < op.size:
            rest = (op.offset + op.result, op.size - op.result)
        else:
            rest = None
    return own


def check(run, image, sizes, operations, seen):
    """The promises that the operations of one run break, in words. SIZES
    is each file's size before the run, by name; IMAGE the file that an
    operation logged by handle alone is on (the run's image)."""
    failures = ["%s: a file made" % op.line for op in operations
                if op.kind in CREATING or (op.kind == "open" and "creat" in op.flags)]
    for name, size in sorted(sizes.items()):
        mine = [op for op in operations if (op.path or "/%s" % image) == "/" + name]
        failures += ["%s: %s" % (name, failure)
                     for failure in check_file(run, size, mine, seen)]
    return failures


def check_file(run, size, operations, seen):
    reads = [op for op in operations if op.kind == "read"]
    writes = [op for op in operations if op.kind == "write"]
    failures = ["%s changed its size" % op.line for op in operations
                if op.kind == "truncate" or (op.kind == "open" and "trunc" in op.flags)]
    # A write is due where the run ends repaired, or says the checksum was wrong.
    repairing = run.status == 1 or run.lines[:1] == [model.WRONG]
    if writes and not repairing:
        failures.append("written, though no repair was due: %s" % writes[0].line)
    elif len(writes) > 1:
        failures.append("%d writes: %s" % (len(writes), "; ".join(op.line for op in writes)))
    elif run.status == 1 and not writes:
        failures.append("repaired without a write")
    for op in writes[:1]:
        if (op.offset, op.size) != (size - 1, 1):
            failures.append("the write is of %s bytes at %s, not of 1 at %d: %s"
                            % (op.size, op.offset, size - 1, op.line))
        if reads and operations.index(op) < operations.index(reads[-1]):
            failures.append("written before the last read: %s" % op.line)
    failures += check_reads(run, size, reads, platform_reads(reads, seen))
    return failures


def check_reads(run, size, reads, own):
    """OWN: the reads the platform made of its own; one that completes a
    read of the program's moves where that read ended (the probe at the
    open, before any, moves nothing)."""
    failures = []
    at, seen, ended = 0, set(), None
    for op in reads:
        if any(op is mine for mine in own):
            if 0 < at == op.offset and not op.failed:
                at += op.result
            continue
        if ended is not None:
            failures.append("read again after %s: %s" % (ended.line, op.line))
            break
        if op.size != READ_SIZE:
            failures.append("a read asks for %s bytes, not %d: %s" % (op.size, READ_SIZE, op.line))
        if op.offset != at or op.offset in seen:
            failures.append("a read at %s, where the one before ended at %d: %s"
                            % (op.offset, at, op.line))
        seen.add(op.offset)
        if op.failed or op.result == 0:
            ended = op
        else:
            at = op.offset + op.result
    reads = [op for op in reads if not any(op is mine for mine in own)]
    whole = run.status in (0, 1)
    if whole and (ended is None or ended.failed or ended.offset != size):
        failures.append("the reads did not end with one at %d that gave 0 (the last: %s)"
                        % (size, reads[-1].line if reads else "none"))
    return failures


def shortened(operations):
    """The log's lines, with each stretch of reads that follow one another
    shown as its first and its last."""
    lines, stretch = [], []

    def close():
        if len(stretch) > 2:
            lines.extend([stretch[0].line, "  ... %d reads in all, to ..." % len(stretch),
                          stretch[-1].line])
        else:
            lines.extend(op.line for op in stretch)
        stretch.clear()

    for op in operations:
        if op.kind == "read" and stretch and stretch[-1].path == op.path:
            stretch.append(op)
            continue
        close()
        if op.kind == "read":
            stretch.append(op)
        else:
            lines.append(op.line)
    close()
    return lines
