// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#include "int21.h"

int int21(dos_registers &registers)
{
    bool carry;
    asm volatile("int $0x21"
                 : "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx),
                   "+d"(registers.dx), "+S"(registers.si), "=@ccc"(carry)
                 :
                 : "memory");
    return carry ? -1 : 0;
}
