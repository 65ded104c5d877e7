# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Where the tests' faults come from: the failing file system
(failing_fs.py, mounted here), the DOS program that fails INT 21h calls on
the image (dos/, run by the DOS runners), and the preloaded library
(inject_faults.cpp, given by the POSIX runner) for the calls no file system
sees. Each of them also logs what the program does to the image, and the
file system and the DOS program can hold the program at one operation."""

import contextlib
import functools
import os
import select
import shlex
import shutil
import signal
import subprocess
import tempfile
import time

from faults import failing_fs
from harness.operations import Operation
from harness.report import Missing

FILE_SYSTEM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "failing_fs.py")
FILE_SYSTEM_LOG = "file system"  # the name of its log, beside other layers' logs
# The preloaded library's log of the program's own calls, where no file
# system can log them.
PRELOADED_LOG = "preloaded library"
MOUNT_TIMEOUT = 10  # seconds for the file system to mount or to end
AFTER_EXIT = 5  # seconds that an operation at a process's exit may come after it


# The moves of the file pointer that no file system sees, by the fault that
# fails each: its origin, numbered as lseek's whence and as AL of DOS's
# function 42h (the start, the current position, the end).
SEEK_ERROR, POSITION_ERROR, END_ERROR = "seek_error", "position_error", "end_error"
SEEK_ORIGINS = {SEEK_ERROR: 0, POSITION_ERROR: 1, END_ERROR: 2}

# What a user or a container needs for a FUSE mount of its own.
FUSE_NEEDS = ("the file system that makes the faults, logs the operations and holds them is a "
              "FUSE mount: run the tests as root, or give the user read and write access to "
              "/dev/fuse (and fusermount3 its setuid bit); a container needs the device and "
              "CAP_SYS_ADMIN (docker run --device /dev/fuse --cap-add SYS_ADMIN)")


@functools.lru_cache(maxsize=None)
def check_fuse(python):
    """Missing where this process cannot have a FUSE mount, or where the
    file system cannot run: no fusermount3 (Debian's fuse3), or no fusepy
    for PYTHON (python3-fusepy), as in a build chroot."""
    try:
        os.close(os.open("/dev/fuse", os.O_RDWR))
    except OSError as error:
        raise Missing("/dev/fuse cannot be opened (%s); %s" % (error.strerror, FUSE_NEEDS))
    if python is None:
        raise Missing("no python3 is named to run the FUSE file system (--fuse-python)")
    if not shutil.which("fusermount3"):
        raise Missing("there is no fusermount3, which unmounts the fault tests' FUSE file "
                      "system (Debian: fuse3)")
    if subprocess.run([python, "-c", "import fusepy"], stdin=subprocess.DEVNULL,
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        raise Missing("%s cannot import fusepy, which the fault tests' FUSE file system is "
                      "written with (Debian: python3-fusepy)" % python)


class Mount:
    """A mounted failing file system: its mount point (path) and, where it
    holds an operation, the hold."""

    def __init__(self, path, server, log=None):
        self.path = path
        self.server = server
        self.log = log

    def wait_held(self, process, timeout):
        """The line the file system printed on holding its operation
        ("held K OPERATION PID"), once it holds it; None if PROCESS ended
        and nothing was held within AFTER_EXIT seconds (an operation at its
        exit, such as the release of its files, may come just after it
        ended, later on a loaded machine)."""
        deadline = time.monotonic() + timeout
        ended = None
        while time.monotonic() < deadline:
            if select.select([self.server.stdout], [], [], 0.05)[0]:
                line = self.server.stdout.readline().decode(errors="replace").strip()
                if not line and self.server.poll() is not None:
                    raise RuntimeError("the file system ended, having held nothing")
                if line.startswith("held "):
                    return line
            elif process.poll() is not None:
                ended = ended or time.monotonic()
                if time.monotonic() - ended > AFTER_EXIT:
                    return None
        raise RuntimeError("the file system held nothing in %d s" % timeout)

    def release(self):
        self.server.stdin.write(b"\n")
        self.server.stdin.flush()


@contextlib.contextmanager
def failing_mount(backing, image, fault, python, log=None, hold=None):
    """Mounts the failing file system over a fresh folder beside BACKING,
    with the fault on IMAGE (none: everything passes through), its log
    appended to LOG and its hold (K, "before" or "after") on IMAGE's K-th
    operation; gives the Mount, and unmounts it after (fusermount3 -u, then
    the process by its id). A fault that the file system never made is an
    error: the run did not test it."""
    check_fuse(python)
    mount = backing.rstrip("/") + ".mount"
    os.makedirs(mount)
    options = ["--log", log] if log else []
    options += ["--hold", str(hold[0]), hold[1]] if hold else []
    server = subprocess.Popen([python, FILE_SYSTEM] + options + [backing, mount, image]
                              + failing_fs.arguments(fault),
                              stdin=subprocess.PIPE if hold else subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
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
        yield Mount(mount, server, log)
    finally:
        if hold:
            # Whatever is still held goes on, so that the mount can end.
            with contextlib.suppress(OSError):
                Mount(mount, server).release()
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


@contextlib.contextmanager
def logging_mount(backing, image, fault, python):
    """failing_mount, with its log in a fresh folder beside BACKING (Mount's
    log, where the preloaded library may add its lines): gives the Mount and
    a list that holds the log's operations once the mount has ended."""
    folder = tempfile.mkdtemp(prefix="log-", dir=os.path.dirname(os.path.abspath(backing)))
    log = os.path.join(folder, "file-system.log")
    open(log, "w").close()
    operations = []
    try:
        with failing_mount(backing, image, fault, python, log=log) as mount:
            yield mount, operations
        operations.extend(read_log(log))
    finally:
        shutil.rmtree(folder)


def result_of(text):
    """A logged result: a number, or the name of an error; what follows a
    comma or the asking process's id in brackets is for the eye."""
    text = text.split(",")[0].split(" (")[0].strip()
    return int(text, 0) if text.lstrip("-").isdigit() else text


def read_log(path):
    """The operations that the file system (failing_fs.py --log) and the
    preloaded library (QUILLFEN_LOG: "lseek DESCRIPTOR ORIGIN OFFSET ->
    RESULT", the image's moves of its file pointer; with QUILLFEN_LOG_CALLS,
    the program's calls in the file system's words, each path as the program
    named it, here taken from the case's directory) logged, in order."""
    operations = []
    with open(path) as log:
        for line in log.read().splitlines():
            asked, _, result = line.partition(" -> ")
            fields = shlex.split(asked)
            kind, result = fields[0], result_of(result)
            if kind != "lseek" and not fields[1].startswith("/"):
                fields[1] = "/" + fields[1]
            if kind == "lseek":
                operation = Operation("seek", None, int(fields[3]), None, result,
                                      frozenset([fields[2]]), line)
            elif kind == "open":
                operation = Operation("open", fields[1], result=result,
                                      flags=frozenset(fields[2].split("|")), line=line)
            elif kind in ("read", "write"):
                operation = Operation(kind, fields[1], int(fields[2]), int(fields[3]), result,
                                      line=line)
            elif kind == "truncate":
                operation = Operation(kind, fields[1], size=int(fields[2]), result=result,
                                      line=line)
            else:
                operation = Operation(kind, fields[1], result=result, line=line)
            operations.append(operation)
    return operations


DOS_ORIGINS = {0: "set", 1: "cur", 2: "end"}
DOS_ACCESS = {0: "rdonly", 1: "wronly", 2: "rdwr"}


def read_dos_log(text):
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
