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

#ifdef __cplusplus
extern "C" {
#endif
// At most count bytes (count is 16 bits, as DOS's CX), or -1.
/*@ requires 0 <= handle <= 0xffff && count <= 0xffff;
    assigns dos_pointer;
    ensures \result == -1 || 0 <= \result <= count; */
int read(int handle, void *buffer, unsigned count);
// At most count bytes, or -1; 0 for a count of 0, which DOS never sees.
/*@ requires 0 <= handle <= 0xffff && count <= 0xffff;
    assigns dos_pointer;
    ensures \result == -1 || 0 <= \result <= count;
    ensures count == 0 ==> \result == 0 && dos_pointer == \old(dos_pointer); */
int write(int handle, const void *buffer, unsigned count);
// The new position, or -1; the offset passes in full, as 32 bits. The
// proof takes the offsets the tool passes, 0 and up.
/*@ requires 0 <= handle <= 0xffff && 0 <= origin <= 2 && 0 <= offset;
    assigns dos_pointer;
    ensures \result != -1 ==> dos_pointer == moved(
      origin == SEEK_SET ? 0 : origin == SEEK_CUR ? \old(dos_pointer) : dos_file_size, offset);
    ensures \result != -1 ==>
      \result == (dos_pointer <= 0x7fffffff ? dos_pointer : dos_pointer - 4294967296); */
long lseek(int handle, long offset, int origin);
// Whether the handle is a device (NUL, CON, AUX, PRN, a port, CLOCK$) rather
// than a file, as the Microsoft C runtime's isatty has it.
/*@ requires 0 <= handle <= 0xffff;
    assigns dos_pointer;
    ensures \result == 0 || \result == 1;
    ensures \result == 1 ==> dos_device; */
int isatty(int handle);
#ifdef __cplusplus
}
#endif

#endif
