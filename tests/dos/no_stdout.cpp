// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Test helper: runs a program the way a parent that has closed its standard
// output runs it, and ends with that program's exit status.
//   NOSTDOUT PROGRAM [ARGUMENT...]
// PROGRAM is a full file name (DOS does not search the PATH here); the
// arguments reach it as one command tail, each after a blank.

#include "int21.h"

// Function 4B00h's parameter block.
struct exec_block {
    unsigned short environment; // 0: a copy of ours
    unsigned short tail, tail_segment;
    unsigned short first_fcb, first_fcb_segment;
    unsigned short second_fcb, second_fcb_segment;
};

static char tail[128];     // a length byte, the characters, a CR
static char empty_fcb[37]; // blank FCBs for the child's prefix
static exec_block block;

// Function 4B00h: DS:DX = program, ES:BX = parameter block; the carry flag
// on failure. DOS may change every register but CS:IP and SS:SP, so the
// segments and BP are kept on the stack.
static bool execute(const char *program)
{
    unsigned short ax = 0x4b00;
    bool carry;
    asm volatile("pushw %%ds\n\tpushw %%es\n\tpush %%bp\n\t"
                 "int $0x21\n\t"
                 "pop %%bp\n\tpopw %%es\n\tpopw %%ds"
                 : "+a"(ax), "=@ccc"(carry)
                 : "d"(offset_of(program)), "b"(offset_of(&block))
                 : "cx", "si", "di", "memory");
    return !carry;
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 100;
    unsigned length = 0;
    for (int i = 2; i < argc; ++i) {
        tail[1 + length++] = ' ';
        for (const char *c = argv[i]; *c != '\0' && length < 125; ++c)
            tail[1 + length++] = *c;
    }
    tail[0] = static_cast<char>(length);
    tail[1 + length] = '\r';

    unsigned short segment;
    asm("mov %%ds, %0" : "=r"(segment));
    block = {0,       offset_of(tail),      segment, offset_of(empty_fcb),
             segment, offset_of(empty_fcb), segment};

    // Function 3Eh: BX = handle; closes standard output for the child to inherit.
    dos_registers close_output = {0x3e00, 1, 0, 0, 0};
    int21(close_output);
    if (!execute(argv[1]))
        return 101;
    // Function 4Dh: AL = the child's exit status.
    dos_registers status = {0x4d00, 0, 0, 0, 0};
    int21(status);
    return status.ax & 0xff;
}
