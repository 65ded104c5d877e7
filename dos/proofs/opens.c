// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// What Frama-C reads to prove that the runtime's open is the open the
// tool's proof takes on DOS (tests/checks/runtime_proof.py, dos-opens): the
// contract of src/dos_open_contract.h, the one the tool's proof reads, given
// to a function that calls the runtime's open and keeps the tool's records of
// what it did, a statement of ghost code to a record. The runtime's open is
// taken on its contract (dos/include/fcntl.h), which dos-calls proves of
// dos/open.cpp against INT 21h's; so the tool's assumption of the open on DOS
// rests on INT 21h's alone, for a name that names the image as
// dos_open_contract.h says.
#include "../int21.h"
#include <fcntl.h>
#include <unistd.h>

typedef long system_position; // dos/lseek.cpp's position, 32 bits

// (Its lseek by another name, which this proof does not call: the runtime's
// keeps its own contract.)
#define lseek tool_lseek
#include "../../src/seek_contract.h"
#undef lseek

// The tool's records of the opens, as src/platform_contracts.c keeps them.
//@ ghost int opens;      // opens of the image's name, and of the latest:
//@ ghost int open_flags; // its flags

#define open tool_open
#include "../../src/dos_open_contract.h"
#undef open

int tool_open(const char *path, int flags)
{
    int image = open(path, flags);
    /*@ ghost
      opens++;
      open_flags = flags;
      if (image != -1)
        pointer = 0;
    */
    return image;
}
