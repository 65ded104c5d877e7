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

#include "windows_sum.c"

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
