#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Checks a build's release archive and unpacks it for the case table:
  python3 -m checks.release_archive --build host|windows|dos --packages DIR
      --unpack DIR --built PROGRAM

The package must hold exactly its files: for the host bin/quillfen and
share/man/man1/quillfen.1; for Windows quillfen.exe, README.txt and
QUILLFEN.TXT; for DOS QUILLF16.EXE, README.TXT and QUILLFEN.TXT, every name
8.3 and upper case. Text files for Windows and DOS end every line in CR LF.
Made by `cmake --build --preset NAME --target package`, as scripts/test does."""

import glob
import os
import shutil
import tarfile
import zipfile

from checks.dos_text import crlf_only, eight_three
from harness import files
from harness.report import run_with_options

CONTENTS = {
    "host": ("tar.gz", {"bin/quillfen", "share/man/man1/quillfen.1"}),
    "windows": ("zip", {"quillfen.exe", "README.txt", "QUILLFEN.TXT"}),
    "dos": ("zip", {"QUILLF16.EXE", "README.TXT", "QUILLFEN.TXT"}),
}


def release_archive(report, build, packages, unpack, built):
    kind, wanted = CONTENTS[build]
    found = glob.glob(os.path.join(packages, "quillfen-*." + kind))
    if not report.expect("quillfen-*.%s archives in %s (build the package target)"
                         % (kind, packages), len(found), 1):
        return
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
    report.expect("what %s holds" % os.path.basename(found[0]), sorted(names), sorted(wanted))
    if build == "dos":
        report.expect("names not 8.3 upper case", sorted(n for n in names if not eight_three(n)),
                      [])
    if build != "host":
        for name in sorted(n for n in names if n.upper().endswith(".TXT")):
            text = files.read(os.path.join(unpack, name))
            report.expect("%s: more than 10 lines, every one ending in CR LF" % name,
                          (text.count(b"\n") > 10, crlf_only(text)), (True, True))
    program = [n for n in names if n.lower().endswith((".exe", "quillfen"))][0]
    report.expect("%s is the program that was built" % program,
                  files.read(os.path.join(unpack, program)), files.read(built))


def main():
    run_with_options(__doc__, release_archive, "build", "packages", "unpack", "built")


if __name__ == "__main__":
    main()
