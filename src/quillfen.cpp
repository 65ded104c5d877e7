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

// The sum of a block: the assembly, and the model of it that the proof
// reads in its place.
#include "dos_sum.c"

#else
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "open_posix.c"
#include "portable_sum.c"
#endif

#include "check_and_repair.c"

#include "main.c"
