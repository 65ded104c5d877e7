# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Files of a case: laid out with an old time, so that a write shows, and
read back afterwards."""

import os
import subprocess

from harness import model, report

OLD_TIME = 1_000_000_000_000_000_000  # ns; a repair shows as a newer time


def read(path):
    with open(path, "rb") as got:
        return got.read()


def write(path, data, old=True):
    with open(path, "wb") as out:
        out.write(data)
    if old:
        os.utime(path, ns=(OLD_TIME, OLD_TIME))


def lay_out(directory, files):
    for name, content in files.items():
        path = os.path.join(directory, name)
        if content is model.DIRECTORY:
            os.mkdir(path)
        else:
            write(path, content)


def snapshot(directory):
    """Every entry of the directory with its bytes and modification time."""
    state = {}
    for name in os.listdir(directory):
        path = os.path.join(directory, name)
        if os.path.isdir(path):
            state[name] = ("directory", None)
        else:
            state[name] = (read(path), os.stat(path).st_mtime_ns)
    return state


def make_unwritable(path):
    """Read-only for everyone, root included: root ignores mode bits, so the
    file is also made immutable, which root must undo first. Missing where
    the file can still be opened for writing: root without
    CAP_LINUX_IMMUTABLE (in a user namespace, a container), or on a file
    system without the attribute."""
    os.chmod(path, 0o444)
    said = ""
    if os.geteuid() == 0:
        report.need_program("chattr", "e2fsprogs")
        said = subprocess.run(["chattr", "+i", path], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True).stdout.strip()
    try:
        os.close(os.open(path, os.O_RDWR))
    except PermissionError:
        return
    make_writable(path)
    raise report.Missing(
        "a read-only file can still be opened for writing here: root ignores its mode, and "
        "the immutable attribute could not be set (%s); run the tests as a user who is not "
        "root, or as root with CAP_LINUX_IMMUTABLE on a file system with attributes"
        % (said or "chattr +i"))


def make_writable(path):
    if os.geteuid() == 0:
        subprocess.run(["chattr", "-i", path], stdin=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    os.chmod(path, 0o644)


ANOTHER_USER = 65534  # nobody, on every Debian machine


def give_to_another(path, mode):
    """Where root runs the case, the file becomes another user's, of the
    mode (0644, say): only root's privilege lets it be written. Elsewhere
    it stays the user's own, of mode 0644, writable as well."""
    if os.geteuid() == 0:
        os.chown(path, ANOTHER_USER, ANOTHER_USER)
        os.chmod(path, mode)
    else:
        os.chmod(path, 0o644)

