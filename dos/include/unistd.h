// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Reading, writing and positioning DOS file handles; each returns -1 when
// DOS reports an error.
#ifndef QUILLFEN_DOS_UNISTD_H
#define QUILLFEN_DOS_UNISTD_H

#define SEEK_SET 0 // the DOS origins of function 42h
#define SEEK_CUR 1
#define SEEK_END 2

extern "C" {
int read(int handle, void *buffer, unsigned count);
int write(int handle, const void *buffer, unsigned count);
long lseek(int handle, long offset, int origin);
// Whether the handle is a device (NUL, CON, AUX, PRN, a port, CLOCK$) rather
// than a file, as the Microsoft C runtime's isatty has it.
int isatty(int handle);
}

#endif
