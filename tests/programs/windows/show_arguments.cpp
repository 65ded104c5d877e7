// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Test helper: prints each argument after the program's name between [ and ],
// one a line, as the C runtime split the command line. Built with the same
// start-up as quillfen.exe, which expands no wildcards: *.BIN stays *.BIN.

#include <stdio.h>

extern "C" {
int _dowildcard = 0;
}

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        printf("[%s]\n", argv[i]);
    return 0;
}
