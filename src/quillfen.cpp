// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Every build compiles this one file: the host (POSIX), the 32-bit Windows
// console program and the real-mode DOS program. What differs between them
// (how the image is opened, its position queried and a block of it summed)
// is the #if below and nothing else. What the tool does with the image once
// it is open is check_and_repair.c, in C that is also C++, which Frama-C
// proves against the contracts of platform_contracts.c: the calls of the
// #if, as the proof takes them. Each build's types and the block are
// build_types.h, which the proof reads as well.

#include <fcntl.h>
#include <stdio.h>

#include "build_types.h"

#if defined(_WIN32)
#include <io.h>
#include <share.h>
#include <string.h>
#include <windows.h>

// The argument vector is the runtime's split of the command line and no
// more: a name such as *.bin reaches the open as it stands.
extern "C" {
int _dowildcard = 0;
}

#include "open_windows.c"
#define read _read
#define lseek _lseek
#define write _write

// Sum of the first count bytes of the block, modulo 256: the contract of
// platform_contracts.c, which the proof takes on trust and the differential
// test checks. The processor may be a Pentium Pro, with no vector unit to
// add bytes side by side, so a 32-bit word takes four at a time: its even
// bytes, masked, go into two 16-bit lanes that 512 bytes cannot overflow,
// and the whole word into a second sum; the odd bytes are what the first
// sum lacks of the second.
static unsigned char sum_of(block_count count)
{
    unsigned int all = 0;
    unsigned int even = 0;
    block_count i = 0;
    for (; i + 4 <= count; i += 4) {
        unsigned int word;
        memcpy(&word, block + i, sizeof word);
        all += word;
        even += word & 0x00ff00ffu;
    }
    unsigned int odd = all - even; // bytes 1 and 3, shifted up by 8
    unsigned int sum = even + (even >> 16) + (odd >> 8) + (odd >> 24);
    for (; i < count; ++i)
        sum += block[i];
    return (unsigned char)sum;
}

#elif defined(__MSDOS__)
#include <unistd.h>

#include "open_dos.c"

// Sum of the first count bytes of the block, modulo 256: the contract of
// platform_contracts.c, which the proof takes on trust and the differential
// test checks. DOSBox charges a cycle for every instruction, whatever it
// does, and about 1,200 for the read of a block; a run stays within half as
// long again as its reads only while the adding costs under about 600
// cycles a block. So each byte is one add, 32 to a round of the loop (544
// cycles a block), and each add three bytes in 16-bit addressing. GCC's
// 16-bit code addresses memory through 32-bit registers: four or five bytes
// an add and more instructions around them, more than the program has room
// for; for its room, too, this is inlined.
__attribute__((always_inline)) static inline unsigned char sum_of(block_count count)
{
    unsigned char sum = 0;
    const unsigned char *byte = block;
    asm("mov %w2, %%cx\n\t"
        "shr $5, %%cx\n\t"
        "jcxz 1f\n"
        "0:\n\t"
        ".irp offset, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,"
        "16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31\n\t"
        "addb \\offset(%w1), %0\n\t"
        ".endr\n\t"
        "addw $32, %w1\n\t"
        "loop 0b\n"
        "1:\n\t"
        "mov %w2, %%cx\n\t"
        "and $31, %%cx\n\t"
        "jcxz 3f\n"
        "2:\n\t"
        "addb (%w1), %0\n\t"
        "incw %w1\n\t"
        "loop 2b\n"
        "3:"
        : "+q"(sum), "+b"(byte)
        : "r"(count), "m"(block)
        : "ecx");
    return sum;
}

#else
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "open_posix.c"
#include "portable_sum.c"
#endif

#include "check_and_repair.c"

#include "main.c"
