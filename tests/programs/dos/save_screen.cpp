// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Test helper: writes what the text screen shows to a file, so that a test
// can read the console afterwards.
//   SAVESCR FILE
// FILE gets the 80 by 25 cells of the colour text screen at B800h:0000, row
// by row, each a character byte then its attribute byte.

#include <unistd.h>

#include "int21.h"

static const unsigned cells = 80 * 25;
static char screen[cells * 2];

int main(int argc, char **argv)
{
    if (argc != 2)
        return 100;
    // The screen is outside the data group: DS points at it for the copy.
    // The addresses are 32-bit, as in all code here, within 64 KiB.
    unsigned long from = 0, to = offset_of(screen), count = sizeof screen;
    unsigned short text_screen = 0xb800;
    asm volatile("pushw %%ds\n\t"
                 "mov %3, %%ds\n\t"
                 "rep movsb %%ds:(%%esi), %%es:(%%edi)\n\t"
                 "popw %%ds"
                 : "+S"(from), "+D"(to), "+c"(count)
                 : "r"(text_screen)
                 : "memory");
    // Function 3Ch: CX = attributes (none), DS:DX = name; AX = handle.
    dos_registers create = {0x3c00, 0, 0, offset_of(argv[1]), 0};
    if (int21(&create) != 0)
        return 101;
    if (write(create.ax, screen, sizeof screen) != static_cast<int>(sizeof screen))
        return 102;
    // Function 3Eh: BX = handle.
    dos_registers close_file = {0x3e00, create.ax, 0, 0, 0};
    int21(&close_file);
    return 0;
}
