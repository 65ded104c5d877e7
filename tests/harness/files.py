# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Files of a case: laid out with an old time, so that a write shows, and
read back afterwards."""

import os
import subprocess

from harness import model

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
    file is also made immutable, which root must undo first."""
    os.chmod(path, 0o444)
    if os.geteuid() == 0:
        subprocess.run(["chattr", "+i", path], check=True)


def make_writable(path):
    if os.geteuid() == 0:
        subprocess.run(["chattr", "-i", path], check=True)
    os.chmod(path, 0o644)
