# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The failing file system (failing_fs.py) mounted over a case's folder:
with a fault on the image or none, with its log, or holding one operation;
and its log read back, with the preloaded library's lines among its own."""

import contextlib
import functools
import os
import select
import shlex
import shutil
import subprocess
import tempfile

import faults
from harness.operations import Operation
from harness.processes import start_process, wait_for
from harness.report import Missing

PROGRAM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "failing_fs.py")
NEVER_MADE = faults.NEVER_MADE[faults.FUSE]  # its status when it never made its fault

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


def arguments(fault):
    """FAULT [VALUE] of failing_fs.py's command line for a fault of the
    table (faults.arguments); none for no fault (everything passes through)."""
    return faults.arguments(fault)


class Mount:
    """A mounted failing file system: its mount point (path), its log and,
    where it holds an operation, the hold."""

    def __init__(self, path, server, log=None):
        self.path = path
        self.server = server
        self.log = log

    def wait_held(self, process):
        """The line the file system printed on holding its operation
        ("held K OPERATION PID"), once it holds it; None where PROCESS ended
        and every file of the image that was opened has been released, so
        that no operation on it can come any more. The file system prints
        each of the image's operations ("op K OPERATION") as it answers it."""
        opened = [0]

        def came():
            while select.select([self.server.stdout], [], [], 0)[0]:
                line = self.server.stdout.readline().decode(errors="replace").strip()
                if not line:
                    raise RuntimeError("the failing file system ended, having held nothing")
                words = line.split()
                if words[0] == "held":
                    return line
                if words[0] == "op":
                    opened[0] += {"open": 1, "create": 1, "release": -1}.get(words[2], 0)
            return "ended" if opened[0] == 0 and process.poll() is not None else None

        said = wait_for(came, lambda: "the failing file system at %s to hold its operation, or "
                        "the program (pid %d) to end with the image closed (%d open)"
                        % (self.path, process.pid, opened[0]), 0.05)
        return None if said == "ended" else said

    def release(self):
        self.server.stdin.write(b"\n")
        self.server.stdin.flush()


def holders(mount):
    """The processes that hold a file or a folder of the mount, in words."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        links = ["/proc/%s/cwd" % pid, "/proc/%s/root" % pid]
        with contextlib.suppress(OSError):
            links += ["/proc/%s/fd/%s" % (pid, fd) for fd in os.listdir("/proc/%s/fd" % pid)]
        paths = set()
        for link in links:
            with contextlib.suppress(OSError):
                target = os.readlink(link)
                if target == mount or target.startswith(mount + "/"):
                    paths.add(target)
        if paths:
            with contextlib.suppress(OSError), open("/proc/%s/cmdline" % pid, "rb") as command:
                name = command.read().replace(b"\0", b" ").decode(errors="replace").strip()
            found.append("%s (%s): %s" % (pid, name, ", ".join(sorted(paths))))
    return "; ".join(found) or "no process found"


def unmount(mount):
    """fusermount3 -u, again for as long as a program of the run still holds
    a file of the mount (Wine's server closes the program's files once it
    has seen it end); a wait that goes on says what holds it."""
    said = []

    def unmounted():
        done = subprocess.run(["fusermount3", "-u", mount], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        said[:] = [done.stdout.strip()]
        return done.returncode == 0

    wait_for(unmounted, lambda: "the failing file system at %s to be unmounted (%s; held by "
             "%s)" % (mount, said[0], holders(mount)), 0.1)


@contextlib.contextmanager
def failing_mount(backing, image, fault, python, log=None, hold=None):
    """Mounts the failing file system over a fresh folder beside BACKING,
    with the fault on IMAGE (none: everything passes through), its log
    appended to LOG and its hold (K, "before" or "after") on IMAGE's K-th
    operation; gives the Mount, and unmounts it after. A fault that the file
    system never made is FaultNotMade: the run did not test it."""
    check_fuse(python)
    mount = backing.rstrip("/") + ".mount"
    os.makedirs(mount)
    options = ["--log", log] if log else []
    options += ["--hold", str(hold[0]), hold[1]] if hold else []
    # Unbuffered, so that each line the hold waits for is read as it comes.
    server = start_process([python, PROGRAM] + options + [backing, mount, image]
                           + arguments(fault),
                           stdin=subprocess.PIPE if hold else subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, bufsize=0)
    try:
        wait_for(lambda: os.path.ismount(mount) or server.poll() is not None,
                 "the failing file system to mount at %s" % mount, 0.02)
        if not os.path.ismount(mount):
            said = server.stdout.read().decode(errors="replace")
            if "Operation not permitted" in said or "Permission denied" in said:
                raise Missing("the mount was refused (%s); %s" % (said.strip(), FUSE_NEEDS))
            raise RuntimeError("the failing file system did not mount: " + said)
        yield Mount(mount, server, log)
    finally:
        if hold:
            # Whatever is still held goes on, so that the mount can end.
            with contextlib.suppress(OSError):
                Mount(mount, server).release()
        if os.path.ismount(mount):
            unmount(mount)
        # A mount namespace that any process of the machine made while the
        # file system was mounted (sbuild, autopkgtest, a service) holds a
        # copy of the mount, which would keep the file system running after
        # the unmount here: removing the mount point detaches every copy.
        os.rmdir(mount)
        said = server.communicate()[0].decode(errors="replace")
    if server.returncode == NEVER_MADE:
        raise faults.FaultNotMade("the failing file system never made its fault %s on %s: %s"
                                  % (fault, image, said.strip()))
    if server.returncode != 0:
        raise RuntimeError("the failing file system ended with status %d: %s"
                           % (server.returncode, said))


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
    preloaded library (inject_faults.cpp: the image's moves of its file
    pointer, "lseek DESCRIPTOR ORIGIN OFFSET -> RESULT", and where it logs
    the program's calls, those in the file system's words, each path as the
    program named it, here taken from the case's directory) logged, in
    order."""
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
