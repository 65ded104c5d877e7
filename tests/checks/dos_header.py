#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Checks the MZ header of the DOS program against the layout it must have:
  python3 -m checks.dos_header --program EXE --map MAP

One code segment at the load segment and a separate data group after it,
no relocations, SS:SP at the top of a 2,048-byte stack above .bss, and
e_minalloc = e_maxalloc covering exactly .bss and the stack. The linker map
gives where .bss ends, which the header cannot tell. The program stays
within 1,700 bytes on disk and 5 KiB in memory, its stack included."""

import re
import struct

from harness import files
from harness.report import run_with_options

STACK = 2048
MOST_FILE = 1700  # bytes on disk
MOST_MEMORY = 5 * 1024  # bytes of memory: the load image, .bss and the stack


def header(report, program, linker_map):
    data = files.read(program)
    (magic, last_page, pages, relocations, header_paragraphs, minalloc, maxalloc,
     ss, sp, _checksum, ip, cs, relocation_table, overlay) = struct.unpack("<2s13H", data[:28])
    symbols = dict((name, int(value, 16)) for value, name in re.findall(
        r"^\s+0x([0-9a-f]+)\s+(__\w+) = ", open(linker_map).read(), re.M))
    header_size = header_paragraphs * 16
    image = len(data) - header_size
    footprint = ((image + 15) // 16 + minalloc) * 16
    print("file %d bytes; image %d; .bss and stack %d; memory %d bytes (%.2f KiB)"
          % (len(data), image, minalloc * 16, footprint, footprint / 1024))
    report.expect("magic", magic, b"MZ")
    report.expect("the size that the pages and last-page bytes give",
                  (pages - (last_page != 0)) * 512 + last_page, len(data))
    report.expect("relocations", relocations, 0)
    report.expect("header size, relocation table, overlay", (header_size >= 28,
                  relocation_table, overlay), (True, 28, 0))
    report.expect("CS:IP, the entry at the start of the load segment", (cs, ip), (0, 0))
    report.check("the data group is a separate segment after the code, starting in the "
                 "paragraph where the code ends",
                 ss > cs and ss * 16 <= symbols["__code_size"] < ss * 16 + 16,
                 "SS %#x, code size %#x" % (ss, symbols["__code_size"]),
                 "SS > 0 and SS * 16 <= code size < SS * 16 + 16")
    # The linker's __stack_top is the data group's full extent: e_sp holds
    # only 16 bits of it, so a data group past 64 KiB would show as an SP
    # that is not the stack's top.
    report.expect("SP is the stack's top, which ends the data group within 64 KiB",
                  (sp, symbols["__stack_top"] <= 0x10000), (symbols["__stack_top"], True))
    report.expect("the stack: 2,048 bytes from .bss's end, rounded to a paragraph, to SP",
                  sp - STACK, (symbols["__bss_end"] + 15) // 16 * 16)
    report.expect("e_maxalloc", maxalloc, minalloc)
    report.check("the memory taken ends at the stack's top, within a paragraph",
                 0 <= footprint - (ss * 16 + sp) < 16, footprint - (ss * 16 + sp), "0 to 15")
    report.check("the file is at most 1,700 bytes", len(data) <= MOST_FILE, len(data),
                 "at most %d" % MOST_FILE)
    report.check("the memory taken is at most 5 KiB", footprint <= MOST_MEMORY, footprint,
                 "at most %d" % MOST_MEMORY)


def main():
    run_with_options(__doc__, header, "program", "map")


if __name__ == "__main__":
    main()
