// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#include <fcntl.h>

#include "int21.h"

// A DOS without long file names answers function 71h with AX = 7100h.
static const unsigned short no_long_names = 0x7100;

// Long-name open (716Ch): AX = 716Ch, BX = access and sharing (0: compatibility
// mode), CX = attributes (unused), DX = 1 (open an existing file, never create
// one), DS:SI = path; AX = handle. Otherwise the short-name open (3Dh):
// AL = access, DS:DX = path; AX = handle.
int open(const char *path, int flags)
{
    unsigned short access = static_cast<unsigned short>(flags & 3);
    dos_registers registers = {0x716c, access, 0, 1, offset_of(path)};
    if (int21(registers) == 0 && registers.ax != no_long_names)
        return registers.ax;
    if (registers.ax != no_long_names)
        return -1;
    registers = {static_cast<unsigned short>(0x3d00 | access), 0, 0, offset_of(path), 0};
    return int21(registers) == 0 ? registers.ax : -1;
}
