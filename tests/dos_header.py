#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Checks the MZ header of the DOS program against the layout it must have:
dos_header.py EXE MAP

One code segment at the load segment and a separate data group after it,
no relocations, SS:SP at the top of a 2,048-byte stack above .bss, and
e_minalloc = e_maxalloc covering exactly .bss and the stack. The linker map
gives where .bss ends, which the header cannot tell."""

import re
import struct
import sys

STACK = 2048


def main():
    program, linker_map = sys.argv[1:3]
    data = open(program, "rb").read()
    (magic, last_page, pages, relocations, header_paragraphs, minalloc, maxalloc,
     ss, sp, _checksum, ip, cs, relocation_table, overlay) = struct.unpack("<2s13H", data[:28])
    symbols = dict((name, int(value, 16)) for value, name in re.findall(
        r"^\s+0x([0-9a-f]+)\s+(__\w+) = ", open(linker_map).read(), re.M))
    header = header_paragraphs * 16
    image = len(data) - header
    image_paragraphs = (image + 15) // 16
    footprint = (image_paragraphs + minalloc) * 16
    checks = [
        ("magic is MZ", magic == b"MZ"),
        ("pages and last-page bytes give the file's size",
         (pages - (last_page != 0)) * 512 + last_page == len(data)),
        ("no relocations", relocations == 0),
        ("the header is whole paragraphs, fields and table inside it",
         header >= 28 and relocation_table == 28 and overlay == 0),
        ("code at the load segment, entry at its start", cs == 0 and ip == 0),
        ("the data group is a separate segment after the code",
         ss > cs and ss * 16 <= symbols["__code_size"] < ss * 16 + 16),
        ("SS:SP at the top of a 2,048-byte stack above .bss",
         sp == symbols["__stack_top"] and sp - STACK == (symbols["__bss_end"] + 15) // 16 * 16),
        ("the stack stays inside the 64 KiB data group", sp < 0x10000),
        ("e_maxalloc equals e_minalloc", maxalloc == minalloc),
        ("the memory taken ends at the stack's top, within a paragraph",
         0 <= footprint - (ss * 16 + sp) < 16),
    ]
    print("file %d bytes; image %d; .bss and stack %d; memory %d bytes (%.2f KiB)"
          % (len(data), image, minalloc * 16, footprint, footprint / 1024))
    for text, passed in checks:
        print("%s: %s" % ("ok" if passed else "FAIL", text))
    return 0 if all(passed for _, passed in checks) else 1


if __name__ == "__main__":
    sys.exit(main())
