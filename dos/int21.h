// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#ifndef QUILLFEN_DOS_INT21_H
#define QUILLFEN_DOS_INT21_H

#ifndef __cplusplus
#include <stdbool.h> // C's bool, for the proof: the runtime is C++
#endif

// The registers a DOS function takes and gives back; DS and ES are always
// the data group, so a pointer passes as its 16-bit offset.
typedef struct dos_registers {
    unsigned short ax, bx, cx, dx, si;
} dos_registers;

#ifdef __FRAMAC__
// What the proof takes of DOS: INT 21h as its documentation has it, for the
// functions the runtime calls, and nothing of the calls' other effects. The
// file pointer of the one handle the proof follows is dos_pointer; a
// position is 32 bits, taken modulo 2^32.
//@ ghost unsigned long dos_pointer;
//@ ghost unsigned long dos_file_size;
/*@ // The 16-bit offset of an object in the data group: the proof keeps it abstract.
    axiomatic Offset { logic unsigned short offset_in_group(void *object); }

    // Whether the handle that function 4400h is asked about is a device;
    // whether the DOS offers long file names;
    // whether the attributes of the file that 7143h and 4300h are asked
    // about can be had, and whether they say read-only.
    axiomatic Dos {
      predicate dos_device; predicate dos_long_names;
      predicate dos_attributes_known; predicate dos_read_only;
    }

    // The 32-bit number in the register pair high:low.
    logic integer pair(integer high, integer low) = high * 65536 + low;

    // The unsigned 32-bit position that a signed offset from base gives.
    logic integer moved(integer base, integer offset) =
      ((base + offset) % 4294967296 + 4294967296) % 4294967296;
*/

// Calls DOS; -1 when DOS sets the carry flag (then AX holds the error code),
// else 0. The precondition is what the runtime must pass: a write never of
// 0 bytes (DOS would cut the file there); the long-name open only to open
// an existing file (DX = 1: never create, never replace). That the open
// takes 3Dh only where DOS has no long names is open.cpp's own assertion.
/*@ requires \valid(registers);
    requires registers->ax == 0x4000 ==> registers->cx != 0;
    requires registers->ax == 0x716c ==> registers->dx == 1;
    assigns *registers, dos_pointer;
    ensures \result == 0 || \result == -1;
    behavior read:
      assumes registers->ax == 0x3f00;
      ensures \result == 0 ==> registers->ax <= \old(registers->cx);
      ensures registers->bx == \old(registers->bx) && registers->cx == \old(registers->cx) &&
              registers->dx == \old(registers->dx);
    behavior write:
      assumes registers->ax == 0x4000;
      ensures \result == 0 ==> registers->ax <= \old(registers->cx);
    behavior seek:
      assumes 0x4200 <= registers->ax <= 0x4202;
      ensures \result == 0 ==> dos_pointer == moved(
        (\old(registers->ax) - 0x4200) == 0 ? 0 :
        (\old(registers->ax) - 0x4200) == 1 ? \old(dos_pointer) : dos_file_size,
        pair(\old(registers->cx), \old(registers->dx)) >= 2147483648 ?
          pair(\old(registers->cx), \old(registers->dx)) - 4294967296 :
          pair(\old(registers->cx), \old(registers->dx)));
      ensures \result == 0 ==> pair(registers->dx, registers->ax) == dos_pointer;
    behavior device_information:
      assumes registers->ax == 0x4400;
      ensures \result == 0 ==> ((registers->dx & 0x80) != 0 <==> dos_device);
      ensures dos_pointer == \old(dos_pointer);
    behavior attributes:
      assumes registers->ax == 0x7143 || registers->ax == 0x4300;
      ensures \old(registers->ax) == 0x7143 ==>
              (\result == -1 && registers->ax == 0x7100 <==> !dos_long_names);
      ensures \result == 0 ==> ((registers->cx & 0x01) != 0 <==> dos_read_only);
      ensures \old(registers->ax) == 0x4300 || dos_long_names ==>
              (\result == 0 <==> dos_attributes_known);
      ensures dos_pointer == \old(dos_pointer);
    behavior others:
      assumes registers->ax != 0x3f00 && registers->ax != 0x4000 &&
              registers->ax != 0x7143 && registers->ax != 0x4300 &&
              !(0x4200 <= registers->ax <= 0x4202) && registers->ax != 0x4400;
      ensures dos_pointer == \old(dos_pointer);
    complete behaviors read, write, seek, device_information, attributes, others; */
int int21(dos_registers *registers);

/*@ assigns \nothing;
    ensures \result == offset_in_group(object); */
unsigned short offset_of(const void *object);
#else
// Calls DOS (INT 21h) with these registers and leaves its answer in them;
// -1 when DOS sets the carry flag to report an error, else 0. Inline, so that
// the registers are loaded straight from where each caller has the values.
// Only the long-name functions take SI; where a caller leaves it 0, it is not
// loaded (every DOS function keeps SI unless it returns something in it).
__attribute__((always_inline)) inline int int21(dos_registers *registers)
{
    bool carry;
    if (__builtin_constant_p(registers->si) && registers->si == 0)
        asm volatile("int $0x21"
                     : "+a"(registers->ax), "+b"(registers->bx), "+c"(registers->cx),
                       "+d"(registers->dx), "=@ccc"(carry)
                     :
                     : "memory");
    else
        asm volatile("int $0x21"
                     : "+a"(registers->ax), "+b"(registers->bx), "+c"(registers->cx),
                       "+d"(registers->dx), "+S"(registers->si), "=@ccc"(carry)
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

#endif
