// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Opening files through DOS.
#ifndef QUILLFEN_DOS_FCNTL_H
#define QUILLFEN_DOS_FCNTL_H

#define O_RDONLY 0 // the DOS access codes
#define O_WRONLY 1
#define O_RDWR 2
#define O_BINARY 0x8000 // every file is binary here: bytes pass as stored

#ifdef __cplusplus
extern "C" {
#endif
// Opens an existing file, never creating it, in compatibility sharing mode;
// -1 on failure.
/*@ assigns dos_pointer;
    ensures \result == -1 || 0 <= \result <= 0xffff; */
int open(const char *path, int flags);
#ifdef __cplusplus
}
#endif

#endif
