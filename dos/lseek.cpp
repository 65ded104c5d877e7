// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#include <unistd.h>

#include "int21.h"

// Function 42h: AL = origin, BX = handle, CX:DX = offset; DX:AX = the new
// position from the start of the file. The tool moves the pointer three
// times; one copy of this is smaller than three inlined ones.
__attribute__((noinline)) long lseek(int handle, long offset, int origin)
{
    unsigned long distance = static_cast<unsigned long>(offset);
    dos_registers registers = {
        static_cast<unsigned short>(0x4200 | origin), static_cast<unsigned short>(handle),
        static_cast<unsigned short>(distance >> 16), static_cast<unsigned short>(distance), 0};
    if (int21(registers) != 0)
        return -1;
    return static_cast<long>((static_cast<unsigned long>(registers.dx) << 16) | registers.ax);
}
