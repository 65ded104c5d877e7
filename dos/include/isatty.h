// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Whether a DOS file handle is a device, as unistd.h declares it. A header of
// its own, since two proofs read its contract: the runtime's, which proves
// dos/isatty.cpp against INT 21h's contract, and the tool's on DOS
// (src/open_contracts.c), which takes it for the open's check of the image.
#ifndef QUILLFEN_DOS_ISATTY_H
#define QUILLFEN_DOS_ISATTY_H

#ifdef __cplusplus
extern "C" {
#endif
// Whether the handle is a device (NUL, CON, AUX, PRN, a port, CLOCK$) rather
// than a file, as the Microsoft C runtime's isatty has it; a failed call
// counts as a file.
/*@ requires 0 <= handle <= 0xffff;
    assigns dos, sent_count;
    ensures \result == 0 || \result == 1;
    ensures \result == 1 <==> !dos.carry && dos_device(handle);
    ensures \forall integer h; 0 <= h <= 0xffff ==> \old(dos.in_use[h]) ==> dos.in_use[h];
    ensures sent_count == \old(sent_count);
    ensures dos.pointer == \old(dos.pointer);
    ensures dos_image == \old(dos_image) && dos_file_size == \old(dos_file_size); */
int isatty(int handle);
#ifdef __cplusplus
}
#endif

#endif
