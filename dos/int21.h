// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#ifndef QUILLFEN_DOS_INT21_H
#define QUILLFEN_DOS_INT21_H

// The registers a DOS function takes and gives back; DS and ES are always
// the data group, so a pointer passes as its 16-bit offset.
struct dos_registers {
    unsigned short ax, bx, cx, dx, si;
};

// Calls DOS (INT 21h) with these registers and leaves its answer in them;
// -1 when DOS sets the carry flag to report an error, else 0. Inline, so that
// the registers are loaded straight from where each caller has the values.
// Only the long-name functions take SI; where a caller leaves it 0, it is not
// loaded (every DOS function keeps SI unless it returns something in it).
__attribute__((always_inline)) inline int int21(dos_registers &registers)
{
    bool carry;
    if (__builtin_constant_p(registers.si) && registers.si == 0)
        asm volatile("int $0x21"
                     : "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx),
                       "+d"(registers.dx), "=@ccc"(carry)
                     :
                     : "memory");
    else
        asm volatile("int $0x21"
                     : "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx),
                       "+d"(registers.dx), "+S"(registers.si), "=@ccc"(carry)
                     :
                     : "memory");
    return carry ? -1 : 0;
}

// The 16-bit offset of an object in the data group.
inline unsigned short offset_of(const void *object)
{
    return static_cast<unsigned short>(reinterpret_cast<unsigned long>(object));
}

#endif
