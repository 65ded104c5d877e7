#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The DOS program stays within 1,700 bytes on disk and 5 KiB in memory,
its stack included. What DOS gives it in memory is what its MZ header asks
for: the load image, rounded up to a paragraph, and e_maxalloc paragraphs
more, which DOS gives wherever they are free (and at least e_minalloc).

  python3 -m checks.dos_size --program EXE"""

import struct

from harness import files
from harness.report import run_with_options

MOST_FILE = 1700  # bytes on disk
MOST_MEMORY = 5 * 1024  # bytes of memory: the load image, .bss and the stack


def size(report, program):
    data = files.read(program)
    (magic, last_page, pages, _relocations, header_paragraphs, minalloc,
     maxalloc) = struct.unpack("<2s6H", data[:14])
    image = (pages - (last_page != 0)) * 512 + last_page - header_paragraphs * 16
    memory = ((image + 15) // 16 + maxalloc) * 16
    print("%s: %d bytes on disk; %d bytes in memory (%.2f KiB), its load image and "
          "e_maxalloc's %d paragraphs (e_minalloc %d)"
          % (program, len(data), memory, memory / 1024, maxalloc, minalloc))
    report.expect("an MZ executable", magic, b"MZ")
    report.check("the file is at most 1,700 bytes", len(data) <= MOST_FILE, len(data),
                 "at most %d" % MOST_FILE)
    report.check("the memory it takes is at most 5 KiB", memory <= MOST_MEMORY, memory,
                 "at most %d" % MOST_MEMORY)


if __name__ == "__main__":
    run_with_options(__doc__, size, "program")
