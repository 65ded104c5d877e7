# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Where the tests' faults come from: the failing file system
(failing_fs.py, mounted here), the DOS program that fails INT 21h calls on
the image (dos/, run by the DOS runners), and the preloaded library
(inject_faults.cpp, given by the POSIX runner) for the calls no file system
sees."""

import contextlib
import os
import signal
import subprocess
import time

from faults import failing_fs
from harness.report import Missing

FILE_SYSTEM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "failing_fs.py")
MOUNT_TIMEOUT = 10  # seconds for the file system to mount or to end

# The moves of the file pointer that no file system sees, by the fault that
# fails each: its origin, numbered as lseek's whence and as AL of DOS's
# function 42h (the start, the current position, the end).
SEEK_ERROR, POSITION_ERROR, END_ERROR = "seek_error", "position_error", "end_error"
SEEK_ORIGINS = {SEEK_ERROR: 0, POSITION_ERROR: 1, END_ERROR: 2}

# What a user or a container needs for a FUSE mount of its own.
FUSE_NEEDS = ("the fault tests mount a FUSE file system: run them as root, or give the user "
              "read and write access to /dev/fuse (and fusermount3 its setuid bit); a container "
              "needs the device and CAP_SYS_ADMIN (docker run --device /dev/fuse "
              "--cap-add SYS_ADMIN)")


def check_fuse():
    """Missing where this process cannot have a FUSE mount."""
    try:
        os.close(os.open("/dev/fuse", os.O_RDWR))
    except OSError as error:
        raise Missing("/dev/fuse cannot be opened (%s); %s" % (error.strerror, FUSE_NEEDS))


@contextlib.contextmanager
def failing_mount(backing, image, fault, python):
    """Mounts the failing file system over a fresh folder beside BACKING,
    with the fault on IMAGE; gives the mount point, and unmounts it after
    (fusermount3 -u, then the process by its id). A fault that the file
    system never made is an error: the run did not test it."""
    check_fuse()
    mount = backing.rstrip("/") + ".mount"
    os.makedirs(mount)
    server = subprocess.Popen([python, FILE_SYSTEM, backing, mount, image]
                              + failing_fs.arguments(fault),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT)
    try:
        deadline = time.monotonic() + MOUNT_TIMEOUT
        while not os.path.ismount(mount):
            if server.poll() is not None or time.monotonic() > deadline:
                said = (server.stdout.read().decode(errors="replace")
                        if server.poll() is not None else "")
                if "Operation not permitted" in said or "Permission denied" in said:
                    raise Missing("the mount was refused (%s); %s" % (said.strip(), FUSE_NEEDS))
                raise RuntimeError("the failing file system did not mount: " + said)
            time.sleep(0.02)
        yield mount
    finally:
        # A program that still holds a file of the mount keeps it busy: then
        # it is detached at once and goes when the last file is closed.
        if os.path.ismount(mount) and subprocess.run(
                ["fusermount3", "-u", mount], stdin=subprocess.DEVNULL).returncode != 0:
            subprocess.run(["fusermount3", "-u", "-z", mount], stdin=subprocess.DEVNULL)
        try:
            said = server.communicate(timeout=MOUNT_TIMEOUT)[0]
        except subprocess.TimeoutExpired:
            os.kill(server.pid, signal.SIGKILL)
            said = server.communicate()[0]
        os.rmdir(mount)
    if server.returncode != 0:
        raise RuntimeError("the failing file system ended with status %d, its fault %s on %s "
                           "not made: %s" % (server.returncode, fault, image,
                                             said.decode(errors="replace")))
