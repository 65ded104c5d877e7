#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Makes a package the same bytes whenever it is built:
reproducible_archive.py EPOCH ARCHIVE...

A .zip is written again with every member dated EPOCH and no extra fields
(the archiver's extended timestamps carry the files' change times, which no
build can fix); a .tar.gz gets EPOCH as its gzip header's time."""

import struct
import sys
import time
import zipfile


def rewrite_zip(path, epoch):
    with zipfile.ZipFile(path) as old:
        members = [(info, old.read(info)) for info in old.infolist()]
    date = time.gmtime(epoch)[:6]
    with zipfile.ZipFile(path, "w") as new:
        for info, data in members:
            fresh = zipfile.ZipInfo(info.filename, date_time=date)
            fresh.create_system = 3  # Unix: the permission bits below mean what they say
            fresh.external_attr = info.external_attr
            fresh.compress_type = zipfile.ZIP_DEFLATED
            new.writestr(fresh, data, compresslevel=9)


def rewrite_gzip_time(path, epoch):
    with open(path, "r+b") as archive:
        header = archive.read(10)
        assert header[:3] == b"\x1f\x8b\x08" and not header[3] & 0x02, "a plain gzip header"
        archive.seek(4)
        archive.write(struct.pack("<I", epoch))


def main():
    epoch = int(sys.argv[1])
    for path in sys.argv[2:]:
        if path.endswith(".zip"):
            rewrite_zip(path, epoch)
        elif path.endswith(".tar.gz"):
            rewrite_gzip_time(path, epoch)
        else:
            sys.exit("no rule for " + path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
