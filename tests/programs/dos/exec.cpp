// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#include "exec.h"

#include "int21.h"

// Function 4B00h's parameter block.
struct exec_block {
    unsigned short environment; // 0: a copy of ours
    unsigned short tail, tail_segment;
    unsigned short first_fcb, first_fcb_segment;
    unsigned short second_fcb, second_fcb_segment;
};

static const unsigned longest_tail = 126;
static char tail[longest_tail + 2]; // a length byte, the characters, a CR
static char empty_fcb[37];          // blank FCBs for the child's prefix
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

// Adds a character to the tail; false when it is full.
static bool append(unsigned &length, char c)
{
    if (length == longest_tail)
        return false;
    tail[1 + length++] = c;
    return true;
}

// Whether the child's start-up would split the argument at a blank or a
// tab, or drop it, were it not quoted.
static bool needs_quotes(const char *argument)
{
    if (*argument == '\0')
        return true;
    for (; *argument != '\0'; ++argument)
        if (*argument == ' ' || *argument == '\t')
            return true;
    return false;
}

int run_program(const char *program, int count, char **arguments)
{
    unsigned length = 0;
    for (int i = 0; i < count; ++i) {
        bool quoted = needs_quotes(arguments[i]);
        if (!append(length, ' ') || (quoted && !append(length, '"')))
            return -1;
        for (const char *c = arguments[i]; *c != '\0'; ++c)
            if (*c == '"' || !append(length, *c))
                return -1;
        if (quoted && !append(length, '"'))
            return -1;
    }
    tail[0] = static_cast<char>(length);
    tail[1 + length] = '\r';

    unsigned short segment;
    asm("mov %%ds, %0" : "=r"(segment));
    block = {0,       offset_of(tail),      segment, offset_of(empty_fcb),
             segment, offset_of(empty_fcb), segment};
    if (!execute(program))
        return -1;
    // Function 4Dh: AL = the child's exit status.
    dos_registers status = {0x4d00, 0, 0, 0, 0};
    int21(&status);
    return status.ax & 0xff;
}
