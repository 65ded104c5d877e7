// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#ifndef QUILLFEN_DOS_START_H
#define QUILLFEN_DOS_START_H

// Sets standard output up as a text stream on handle 1.
void open_standard_output();

// The exit processing's part: writes out what standard output holds.
void flush_standard_output();

extern "C" {
// The command tail as DOS left it at offset 80h of the program segment
// prefix: a length byte, up to 126 characters, a CR. Copied by crt0.S.
extern unsigned char command_tail[128];

// Called by crt0.S once the segments are set: builds the argument vector,
// runs the tool and does the exit processing; returns the exit status.
int dos_start();
}

// The tool's main(), by another name: C++ does not let a program call main.
int tool_main(int argc, char **argv) __asm__("main");

#endif
