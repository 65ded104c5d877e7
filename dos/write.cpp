// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// In C that is also C++: Frama-C proves it against INT 21h's contract.
#include <unistd.h>

#include "int21.h"

// Function 40h: BX = handle, CX = count, DS:DX = bytes; AX = bytes written.
// A count of 0 would cut the file at the current position, so it is never
// passed to DOS.
int write(int handle, const write_buffer *buffer, unsigned count)
{
    if (count == 0)
        return 0;
    dos_registers registers = {0x4000, (unsigned short)handle, (unsigned short)count,
                               offset_of(buffer), 0};
    return int21(&registers) /*@ ghost ((dos_char *)buffer, 0) */ == 0 ? registers.ax : -1;
}
