// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// In C that is also C++: Frama-C proves it against INT 21h's contract.
#include <unistd.h>

#include "int21.h"

// Function 4400h: BX = handle; DX = device information, bit 7 set for a
// device. A failed call counts as a file.
int isatty(int handle)
{
    dos_registers registers = {0x4400, (unsigned short)handle, 0, 0, 0};
    return int21(&registers) /*@ ghost ((char *)0, 0) */ == 0 && (registers.dx & 0x80) != 0;
}
