// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// In C that is also C++: Frama-C proves it against INT 21h's contract. The
// register halves are made by division and addition, which GCC compiles as
// the shifts and the or they are, and which the provers take as arithmetic.
#include <unistd.h>

#include "int21.h"

// Function 42h: AL = origin, BX = handle, CX:DX = offset; DX:AX = the new
// position from the start of the file. The tool moves the pointer three
// times; one copy of this is smaller than three inlined ones.
__attribute__((noinline)) long lseek(int handle, long offset, int origin)
{
    unsigned long distance = (unsigned long)offset;
    dos_registers registers = {(unsigned short)(0x4200 + origin), (unsigned short)handle,
                               (unsigned short)(distance / 0x10000),
                               (unsigned short)(distance % 0x10000), 0};
    //@ assert distance == offset;
    //@ assert pair(registers.cx, registers.dx) == distance;
    /*@ assert (pair(registers.cx, registers.dx) >= 2147483648 ?
                pair(registers.cx, registers.dx) - 4294967296 :
                pair(registers.cx, registers.dx)) == offset; */
    if (int21(&registers) /*@ ghost ((char *)0, 0) */ != 0)
        return -1;
    unsigned long position = registers.dx * 0x10000ul + registers.ax;
    // position as a signed 32-bit number, in C's own terms: GCC compiles it
    // as the bare 32 bits.
    return position <= 0x7fffffff ? (long)position : -(long)(0xffffffff - position) - 1;
}
