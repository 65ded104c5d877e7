#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Writes the FreeDOS package of the DOS build, for FDNPKG and FDINST:
freedos_package.py OUTPUT VERSION EPOCH PROGRAM README MANUAL LICENSE SOURCE-DIR

The layout FreeDOS packages have: APPINFO\\QUILLFEN.LSM (the package's
description), BIN\\QUILLF16.EXE, DOC\\QUILLFEN\\ (the README, the manual and
the licence as text) and SOURCE\\QUILLFEN\\SOURCES.ZIP (the source tree of the
commit, as git archive gives it). Every name is 8.3 and upper case, every
text file has CR LF line ends, files are deflated, and every entry is dated
EPOCH, so that the package is the same bytes whenever it is built."""

import subprocess
import sys
import time
import zipfile

DIRECTORY, ARCHIVE = 0x10, 0x20  # MS-DOS attributes


def dos_text(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def lsm(version, epoch):
    """The Linux Software Map entry that FreeDOS keeps for every package."""
    fields = [
        ("Title", "Quillfen"),
        ("Version", version),
        ("Entered-date", time.strftime("%Y-%m-%d", time.gmtime(epoch))),
        ("Description", "Checks and repairs the 8-bit checksum of a PC firmware image"),
        ("Summary", "Rewrites an image's last byte so that its bytes sum to zero"),
        ("Keywords", "bios, option rom, firmware, checksum"),
        ("Author", "The Quillfen developers"),
        ("Maintained-by", "The Quillfen developers"),
        ("Platforms", "DOS"),
        ("Copying-policy", "MIT"),
    ]
    lines = ["Begin3"] + ["%-15s %s" % (name + ":", value) for name, value in fields] + ["End"]
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def main():
    output, version, epoch, program, readme, manual, licence, source = sys.argv[1:9]
    epoch = int(epoch)
    read = lambda path: open(path, "rb").read()
    sources = subprocess.run(["git", "-C", source, "archive", "--format=zip", "HEAD"],
                             check=True, stdout=subprocess.PIPE).stdout
    entries = [
        ("APPINFO/", None),
        ("APPINFO/QUILLFEN.LSM", lsm(version, epoch)),
        ("BIN/", None),
        ("BIN/QUILLF16.EXE", read(program)),
        ("DOC/", None),
        ("DOC/QUILLFEN/", None),
        ("DOC/QUILLFEN/README.TXT", dos_text(read(readme))),
        ("DOC/QUILLFEN/QUILLFEN.TXT", dos_text(read(manual))),
        ("DOC/QUILLFEN/LICENSE.TXT", dos_text(read(licence))),
        ("SOURCE/", None),
        ("SOURCE/QUILLFEN/", None),
        ("SOURCE/QUILLFEN/SOURCES.ZIP", sources),
    ]
    date = time.gmtime(epoch)[:6]
    with zipfile.ZipFile(output, "w") as package:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=date)
            info.create_system = 0  # made on FAT: the attributes are DOS ones
            if data is None:
                info.external_attr = DIRECTORY
                package.writestr(info, b"")
            else:
                info.external_attr = ARCHIVE
                info.compress_type = zipfile.ZIP_DEFLATED
                package.writestr(info, data, compresslevel=9)
    return 0


if __name__ == "__main__":
    sys.exit(main())
