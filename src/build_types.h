// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Each build's types and its block, in C that is also C++: quillfen.cpp is
// compiled with them, and the proof (platform_contracts.c) reads this same
// file, so that a type changed here is changed for both. The build is
// chosen by _WIN32, __MSDOS__ or neither (POSIX).

#ifndef QUILLFEN_BUILD_TYPES_H
#define QUILLFEN_BUILD_TYPES_H

#if defined(_WIN32)
typedef unsigned int block_count; // 32 bits
typedef long file_position;       // 32 bits: _lseek
#elif defined(__MSDOS__)
typedef unsigned short block_count; // 16 bits
typedef long file_position;         // 32 bits: CX:DX, DX:AX
#else
#include <sys/types.h>
typedef unsigned int block_count;
typedef off_t file_position; // 64 bits, on 32-bit machines too (_FILE_OFFSET_BITS)
#endif

// 512 bytes: one disk sector, the block every build reads, small enough for
// the DOS data group; static, so nothing is allocated.
static unsigned char block[512];

#endif
