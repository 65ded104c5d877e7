#!/usr/bin/python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""A file system that passes a folder through and fails one file of it, the
image, the way a disk, a USB stick or a network share can fail; it can also
log what is done to the files and hold the image's k-th operation:

  failing_fs.py [--log LOG] [--hold K before|after] BACKING MOUNT IMAGE
                [FAULT [VALUE]]

Without FAULT every file passes straight through. FAULT [VALUE] is a kind
of faults/__init__.py's KIND_TABLE and its value, which mean here what they
mean there (--help lists them):
  read_error OFFSET, early_end OFFSET, short_reads COUNT, write_error ERRNO,
  write_zero

Every other file, and the image outside its fault, passes straight through
to BACKING. It ends with status 0 once it has made its fault at least once,
and with faults.NEVER_MADE[faults.FUSE] (3) if it never did, so that a test
cannot pass without it.

--log appends a line to LOG for each operation on any file, as the kernel
asks for it, once it has been answered, with the id of the process that
asked in brackets at its end (file_system.py reads them):
  open "PATH" FLAGS -> 0        FLAGS: the access mode and the other flags
  read "PATH" OFFSET SIZE -> N  N: the bytes given, or the error's name
  write "PATH" OFFSET SIZE -> N
  truncate "PATH" LENGTH -> 0   any change of a file's size but a write
  create "PATH" -> 0            and mknod, mkdir, unlink, rmdir, rename (to
                                "NEW"), chmod, chown, utimens, link, symlink
  fsync "PATH" -> 0, flush "PATH" -> 0, release "PATH" -> 0

--hold K WHEN holds the image's K-th logged operation, before it is made or
once it is made and before it is answered: it prints "held K OPERATION PID"
(PID: the process that asked) and waits for a line on standard input. An
operation held before it is made is then answered EINTR and not made, as if
the machine had stopped there; one held after is answered as it was made.
With --hold it also prints "op K OPERATION" as it answers each of the
image's operations, so that the test can tell when no more can come.

Mounted with direct_io, so that each read or write of a program
reaches this file system as the program made it; runs in the foreground
until it is unmounted (fusermount3 -u MOUNT) or killed. It needs Debian's
python3-fusepy, for Debian's own python3."""

import argparse
import errno
import os
import sys

from fusepy import FUSE, FuseOSError, Operations, fuse_get_context

# Its fault words are the tests' own, in faults/__init__.py.
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import faults  # noqa: E402
from faults import (EARLY_END, READ_ERROR, SHORT_READS, WRITE_ERROR,  # noqa: E402
                    WRITE_ZERO)

# The operations a log shows, with the fields after the path that each is
# given (None: none).
LOGGED = {"open": "flags", "read": "size offset", "write": "data offset",
          "truncate": "length", "create": None, "mknod": None, "mkdir": None,
          "unlink": None, "rmdir": None, "rename": "new", "chmod": None, "chown": None,
          "utimens": None, "link": "source", "symlink": "source", "fsync": None,
          "flush": None, "release": None}
# The open flags a log names; the access mode is always named.
ACCESS = {os.O_RDONLY: "rdonly", os.O_WRONLY: "wronly", os.O_RDWR: "rdwr"}
FLAGS = {name.lower(): getattr(os, "O_" + name) for name in (
    "APPEND", "CREAT", "EXCL", "TRUNC", "SYNC", "DSYNC", "DIRECT", "NOATIME", "NONBLOCK")}



def fields(status, names):
    """The named fields of a stat or statvfs result, as fusepy takes them."""
    return {name: getattr(status, name) for name in names.split()}


def flag_words(flags):
    words = [ACCESS.get(flags & os.O_ACCMODE, "access%d" % (flags & os.O_ACCMODE))]
    words += [name for name, bit in FLAGS.items() if flags & bit]
    return "|".join(words)


def log_fields(operation, path, arguments):
    """An operation's line in the log, but its result."""
    fields = [operation, '"%s"' % path]
    names = (LOGGED[operation] or "").split()
    values = dict(zip(names, arguments))
    if operation == "open":
        fields.append(flag_words(values["flags"]))
    elif operation == "read":
        fields += [values["offset"], values["size"]]
    elif operation == "write":
        fields += [values["offset"], len(values["data"])]
    else:
        fields += ['"%s"' % values[name] if name in ("new", "source") else values[name]
                   for name in names]
    return " ".join(str(field) for field in fields)


class FailingFS(Operations):
    def __init__(self, backing, image, fault, value, log=None, hold=None):
        self.backing = backing
        self.image = "/" + image
        self.fault = fault
        self.value = value
        self.made = 0
        self.log = log      # an open file, or None
        self.hold = hold    # (K, "before" or "after"), or None
        self.counted = 0    # the image's operations so far
        self.served = False  # whether the kernel has started the connection

    def init(self, path):
        self.served = True

    def __call__(self, operation, path=None, *arguments):
        """Every operation that fusepy hands on comes here: those of LOGGED
        are logged once answered, and the image's K-th is held."""
        if operation not in LOGGED:
            return super().__call__(operation, path, *arguments)
        held = None
        if path == self.image:
            self.counted += 1
            if self.hold and self.hold[0] == self.counted:
                held = self.hold[1]
        line = log_fields(operation, path, arguments)
        if held == "before":
            self.wait(operation)
            # A release is made all the same: it closes this file system's
            # own descriptor, and changes nothing of the image.
            if operation != "release":
                self.write_log(line + " -> EINTR, held and not made")
                raise FuseOSError(errno.EINTR)
        try:
            result = super().__call__(operation, path, *arguments)
        except OSError as error:
            self.write_log("%s -> %s" % (line, errno.errorcode.get(error.errno, error.errno)))
            raise
        else:
            given = len(result) if operation == "read" else result if operation == "write" else 0
            self.write_log("%s -> %s" % (line, given))
            return result
        finally:
            # Made, and logged, but not yet answered.
            if held == "after":
                self.wait(operation)
            if self.hold and path == self.image:
                print("op %d %s" % (self.counted, operation), flush=True)

    def write_log(self, line):
        if self.log is not None:
            self.log.write("%s (%d)\n" % (line, fuse_get_context()[2]))
            self.log.flush()

    def wait(self, operation):
        """Holds the operation until a line comes on standard input."""
        print("held %d %s %d" % (self.counted, operation, fuse_get_context()[2]), flush=True)
        sys.stdin.readline()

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


def mounted(path):
    """Whether PATH is a mount point here, as the mount table says (a stat
    of an ended connection's mount point fails)."""
    escaped = path
    for character, escape in (("\\", "\\134"), (" ", "\\040"), ("\t", "\\011"), ("\n", "\\012")):
        escaped = escaped.replace(character, escape)
    with open("/proc/self/mountinfo") as table:
        return any(line.split()[4] == escaped for line in table)


def kinds_help():
    """The kinds of fault it makes, as the table says them."""
    return "\n".join("  %s %s\n      %s" % (
        name, " ".join(field.upper() for field, _ in kind.values), kind.meaning)
        for name, kind in sorted(faults.KIND_TABLE.items())
        if name in faults.MECHANISMS[faults.FUSE])


def main():
    options = argparse.ArgumentParser(description=__doc__, epilog="faults:\n" + kinds_help(),
                                      formatter_class=argparse.RawDescriptionHelpFormatter)
    options.add_argument("--log")
    options.add_argument("--hold", nargs=2, metavar=("K", "WHEN"))
    options.add_argument("backing")
    options.add_argument("mount")
    options.add_argument("image")
    options.add_argument("fault", nargs="*", metavar="FAULT [VALUE]")
    options = options.parse_args()
    fault, value = None, None
    if options.fault:
        try:
            fault, values = faults.parse_arguments(options.fault)
        except ValueError as error:
            sys.exit("failing_fs.py: %s" % error)
        if fault not in faults.MECHANISMS[faults.FUSE]:
            sys.exit("failing_fs.py: a file system cannot make %s" % fault)
        value = next(iter(values.values()), None)
        if fault == WRITE_ERROR:
            value = getattr(errno, value)
    hold = None
    if options.hold:
        assert options.hold[1] in ("before", "after"), options.hold
        hold = (int(options.hold[0]), options.hold[1])
    log = open(options.log, "a") if options.log else None
    operations = FailingFS(os.path.abspath(options.backing), options.image, fault, value, log,
                           hold)
    try:
        FUSE(operations, options.mount, foreground=True, direct_io=True, nothreads=True)
    except RuntimeError:
        # libfuse 2 ends with an error where its read of the device fails
        # with anything but ENODEV. Linux has failed it with ECONNABORTED
        # as the connection ended after the unmount (once, with two test
        # runs side by side): where it had served and the mount is gone,
        # the unmount ended it.
        if not operations.served or mounted(os.path.abspath(options.mount)):
            raise
        print("the connection ended with an error, after the unmount")
    if fault is None:
        return 0
    print("faults made: %d" % operations.made)
    return 0 if operations.made else faults.NEVER_MADE[faults.FUSE]


if __name__ == "__main__":
    sys.exit(main())
