// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Standard output for the DOS runtime: a text stream on handle 1.
#ifndef QUILLFEN_DOS_STDIO_H
#define QUILLFEN_DOS_STDIO_H

extern "C" {
// Writes format to standard output as it stands: the runtime knows no
// conversions, and none of the tool's texts has one. Not variadic, so that
// the text passes in a register (-mregparm) like any other argument.
int printf(const char *format);
}

#endif
