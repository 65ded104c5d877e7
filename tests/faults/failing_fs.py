#!/usr/bin/python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""A file system that passes a folder through and fails one file of it, the
image, the way a disk, a USB stick or a network share can fail:

  failing_fs.py BACKING MOUNT IMAGE FAULT [VALUE]

FAULT is one of
  read_error OFFSET   every read that reaches OFFSET or beyond fails with EIO
  early_end OFFSET    reads end at OFFSET, though the size says more
  short_reads COUNT   each read gives at most COUNT bytes
  write_error ERRNO   every write fails with ERRNO (ENOSPC, EIO)
  write_zero          every write returns 0: nothing written, no error

Every other file, and the image outside its fault, passes straight through
to BACKING. It ends with status 0 once it has made its fault at least once,
and with 3 if it never did, so that a test cannot pass without it.
Mounted with direct_io, so that each read or write of a program
reaches this file system as the program made it; runs in the foreground
until it is unmounted (fusermount3 -u MOUNT) or killed. It needs Debian's
python3-fusepy, for Debian's own python3."""

import errno
import os
import sys

try:
    from fusepy import FUSE, FuseOSError, Operations
except ImportError:
    # The tests take the fault words from here with whichever python3 runs
    # them; only the file system itself, run by Debian's, needs fusepy.
    FUSE = FuseOSError = None
    Operations = object

# The faults it makes, as the table of cases and the runners name them.
READ_ERROR, EARLY_END, SHORT_READS = "read_error", "early_end", "short_reads"
WRITE_ERROR, WRITE_ZERO = "write_error", "write_zero"
FAULTS = frozenset({READ_ERROR, EARLY_END, SHORT_READS, WRITE_ERROR, WRITE_ZERO})


def arguments(fault):
    """FAULT [VALUE] of its command line for a fault of the table."""
    if fault.kind == WRITE_ERROR:
        return [fault.kind, fault.error]
    if fault.kind == WRITE_ZERO:
        return [fault.kind]
    return [fault.kind, str(fault.at)]


def fields(status, names):
    """The named fields of a stat or statvfs result, as fusepy takes them."""
    return {name: getattr(status, name) for name in names.split()}


class FailingFS(Operations):
    def __init__(self, backing, image, fault, value):
        self.backing = backing
        self.image = "/" + image
        self.fault = fault
        self.value = value
        self.made = 0

    def real(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def getattr(self, path, fh=None):
        return fields(os.lstat(self.real(path)), "st_mode st_nlink st_uid st_gid st_size "
                      "st_atime st_mtime st_ctime")

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self.real(path))

    def access(self, path, mode):
        if not os.access(self.real(path), mode):
            raise FuseOSError(errno.EACCES)

    def statfs(self, path):
        return fields(os.statvfs(self.real(path)), "f_bavail f_bfree f_blocks f_bsize f_favail "
                      "f_ffree f_files f_flag f_frsize f_namemax")

    def open(self, path, flags):
        return os.open(self.real(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self.real(path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)

    def read(self, path, size, offset, fh):
        asked = size
        if path == self.image:
            if self.fault == READ_ERROR and offset + size > self.value:
                self.made += 1
                raise FuseOSError(errno.EIO)
            if self.fault == EARLY_END:
                size = max(0, min(size, self.value - offset))
            if self.fault == SHORT_READS:
                size = min(size, self.value)
        data = os.pread(fh, size, offset)
        if size < asked and len(data) == size:
            self.made += 1  # fewer bytes than the file holds there
        return data

    def write(self, path, data, offset, fh):
        if path == self.image and self.fault in (WRITE_ERROR, WRITE_ZERO):
            self.made += 1
            if self.fault == WRITE_ERROR:
                raise FuseOSError(self.value)
            return 0
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        os.truncate(self.real(path), length)

    def unlink(self, path):
        os.unlink(self.real(path))

    def rename(self, old, new):
        os.rename(self.real(old), self.real(new))

    def mkdir(self, path, mode):
        os.mkdir(self.real(path), mode)

    def rmdir(self, path):
        os.rmdir(self.real(path))

    def chmod(self, path, mode):
        os.chmod(self.real(path), mode)

    def utimens(self, path, times=None):
        os.utime(self.real(path), times)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        os.fsync(fh)

    def release(self, path, fh):
        os.close(fh)


def main():
    backing, mount, image, fault = sys.argv[1:5]
    value = sys.argv[5] if len(sys.argv) > 5 else None
    if fault == WRITE_ERROR:
        value = getattr(errno, value)
    elif value is not None:
        value = int(value)
    operations = FailingFS(os.path.abspath(backing), image, fault, value)
    FUSE(operations, mount, foreground=True, direct_io=True, nothreads=True)
    print("faults made: %d" % operations.made)
    return 0 if operations.made else 3


if __name__ == "__main__":
    sys.exit(main())
