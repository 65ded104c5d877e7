// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#include <fcntl.h>

#include "int21.h"

// A DOS without long file names answers function 71h with AX = 7100h.
static const unsigned short no_long_names = 0x7100;
static const unsigned short read_only = 0x01; // the bit of the attributes

// The attributes first: long-name 7143h (BL = 0: get them), or else
// short-name 4300h; DS:DX = path; CX = attributes. DOS refuses to open a
// file with the read-only attribute for writing, but a DOS that keeps its
// files on another system's may not (DOSBox run by root): the runtime
// refuses it itself. Then the long-name open (716Ch): BX = access and
// sharing (0: compatibility mode), CX = attributes (unused), DX = 1 (open an
// existing file, never create one), DS:SI = path; or else the short-name
// open (3Dh): AL = access, DS:DX = path, and BX, CX and SI unused, given
// what 716Ch takes so that both load the same. AX = handle.
int open(const char *path, int flags)
{
    unsigned short access = (unsigned short)(flags & 3);
    unsigned short name = offset_of(path);
    dos_registers registers = {0x7143, 0, 0, name, 0};
    int failed = int21(&registers) /*@ ghost ((char *)path, 0) */;
    bool long_names = failed == 0 || registers.ax != no_long_names;
    //@ assert short_names_only_where_said: !long_names ==> !dos_long_names;
    if (!long_names) {
        registers.ax = 0x4300;
        registers.dx = name;
        failed = int21(&registers) /*@ ghost ((char *)path, 0) */;
    }
    if (failed == 0 && (registers.cx & read_only) != 0 && access != O_RDONLY)
        return -1;
    /*@ assert read_only_refused: dos_attributes_known(name) && access != O_RDONLY ==>
          !dos_read_only(name); */
    registers.ax = long_names ? 0x716c : (unsigned short)(0x3d00 + access);
    registers.bx = access;
    registers.cx = 0;
    registers.dx = long_names ? 1 : name;
    registers.si = name;
    return int21(&registers) /*@ ghost ((char *)path, 0) */ == 0 ? registers.ax : -1;
}
