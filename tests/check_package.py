#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Checks a build's package and unpacks it for the case table:
check_package.py host|windows|dos PACKAGES-DIR UNPACK-DIR PROGRAM

The package must hold exactly its files: for the host bin/quillfen and
share/man/man1/quillfen.1; for Windows quillfen.exe, README.txt and
QUILLFEN.TXT; for DOS QUILLF16.EXE, README.TXT and QUILLFEN.TXT, every name
8.3 and upper case. Text files for Windows and DOS end every line in CR LF.
Made by `cmake --build --preset NAME --target package`, as scripts/test does."""

import glob
import os
import re
import shutil
import sys
import tarfile
import zipfile

CONTENTS = {
    "host": ("tar.gz", {"bin/quillfen", "share/man/man1/quillfen.1"}),
    "windows": ("zip", {"quillfen.exe", "README.txt", "QUILLFEN.TXT"}),
    "dos": ("zip", {"QUILLF16.EXE", "README.TXT", "QUILLFEN.TXT"}),
}


def main():
    build, packages, unpack, built = sys.argv[1:5]
    kind, wanted = CONTENTS[build]
    found = glob.glob(os.path.join(packages, "quillfen-*." + kind))
    if len(found) != 1:
        print("FAIL: one quillfen-*.%s expected in %s, found %s (build the package target)"
              % (kind, packages, found))
        return 1
    shutil.rmtree(unpack, ignore_errors=True)
    os.makedirs(unpack)
    if kind == "zip":
        with zipfile.ZipFile(found[0]) as archive:
            names = set(archive.namelist())
            archive.extractall(unpack)
    else:
        with tarfile.open(found[0]) as archive:
            names = {member.name for member in archive.getmembers() if member.isfile()}
            archive.extractall(unpack)
    checks = [("%s holds exactly %s" % (os.path.basename(found[0]), sorted(wanted)),
               names == wanted)]
    if build == "dos":
        checks.append(("every name is 8.3 and upper case",
                       all(re.fullmatch(r"[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?", n) for n in names)))
    if build != "host":
        for name in sorted(n for n in names if n.upper().endswith(".TXT")):
            text = open(os.path.join(unpack, name), "rb").read()
            checks.append(("%s ends every line in CR LF" % name,
                           text.count(b"\n") > 10 and text.count(b"\n") == text.count(b"\r\n")
                           and text.endswith(b"\r\n")))
    program = [n for n in names if n.lower().endswith((".exe", "quillfen"))][0]
    checks.append(("%s is the program that was built" % program,
                   open(os.path.join(unpack, program), "rb").read() == open(built, "rb").read()))
    for text, passed in checks:
        print("%s: %s" % ("ok" if passed else "FAIL", text))
    return 0 if all(passed for _, passed in checks) else 1


if __name__ == "__main__":
    sys.exit(main())
