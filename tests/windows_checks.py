#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Checks of the Windows build beyond the case table.

  imports OBJDUMP EXE       the program imports KERNEL32.dll and msvcrt.dll only
  redirect PREFIX EXE WORK  output redirected to a file by cmd ends each line in CR LF
  large PREFIX EXE WORK     an image past 2 GiB is refused with status 6, unchanged
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

import cases
import runners


def imports(objdump, program):
    dump = subprocess.run([objdump, "-p", program], check=True, stdout=subprocess.PIPE,
                          text=True).stdout
    names = sorted(re.findall(r"DLL Name: (\S+)", dump))
    print("imports:", names)
    return names == ["KERNEL32.dll", "msvcrt.dll"]


def redirect(prefix, program, work):
    """cmd sends the output to a file: every line ends in CR LF there too."""
    directory = tempfile.mkdtemp(prefix="redirect-", dir=work)
    with open(os.path.join(directory, "IMAGE.BIN"), "wb") as out:
        out.write(b"\x01\x02\x03")
    text, status = runners.WineRunner(program, prefix).run_batch(directory, ["IMAGE.BIN"])[0]
    want = b"".join(line.encode() + b"\r\n" for line in cases.BANNER + [cases.WRONG])
    print("status", status, "output", text)
    shutil.rmtree(directory)
    return status == 1 and text == want


def large(prefix, program, work):
    """Sparse images just past 2 GiB and just past 4 GiB, with a sum of 6: the
    32-bit positions of this build cannot name their last byte, so each is
    refused with status 6, and nothing is written (a position that wrapped
    at 4 GiB would put the byte at offset 1)."""
    passed = True
    for size in (2**31 + 512, 2**32 + 2):
        directory = tempfile.mkdtemp(prefix="large-", dir=work)
        path = os.path.join(directory, "LARGE.BIN")
        head, tail = b"\x00\x05", b"\x00\x01"
        try:
            with open(path, "wb") as out:
                out.write(head)
                out.seek(size - len(tail))
                out.write(tail)
            before = os.stat(path).st_mtime_ns
            done = subprocess.run(["wine", program, "LARGE.BIN"], cwd=directory,
                                  env=runners.wine_environment(prefix),
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=1800)
            want = b"".join(line.encode() + b"\r\n"
                            for line in cases.BANNER + [cases.WRONG, cases.NO_WRITE])
            with open(path, "rb") as got:
                unchanged = got.read(len(head)) == head
                got.seek(size - len(tail))
                unchanged = unchanged and got.read() == tail
            unchanged = (unchanged and os.path.getsize(path) == size
                         and os.stat(path).st_mtime_ns == before)
            print("size", size, "status", done.returncode, "output", done.stdout,
                  "unchanged", unchanged)
            passed = passed and done.returncode == 6 and done.stdout == want and unchanged
        finally:
            shutil.rmtree(directory)
    return passed


def main():
    check, arguments = sys.argv[1], sys.argv[2:]
    if check != "imports":
        os.makedirs(arguments[2], exist_ok=True)
    passed = {"imports": imports, "redirect": redirect, "large": large}[check](*arguments)
    print("ok" if passed else "FAIL", check)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
