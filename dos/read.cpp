// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// In C that is also C++: Frama-C proves it against INT 21h's contract.
#include <unistd.h>

#include "int21.h"

// Function 3Fh: BX = handle, CX = count, DS:DX = buffer; AX = bytes read,
// 0 at end of file.
int read(int handle, read_buffer *buffer, unsigned count)
{
    dos_registers registers = {0x3f00, (unsigned short)handle, (unsigned short)count,
                               offset_of_block(buffer), 0};
    return int21(&registers) /*@ ghost ((char *)0, buffer) */ == 0 ? registers.ax : -1;
}
