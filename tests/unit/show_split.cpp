// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// The DOS command-tail splitter on the host: splits argv[1] as the DOS start-up
// splits a tail, in a buffer of the same size, and prints each argument
// between [ and ], one a line, as show_arguments.exe does on Windows.

#include <stdio.h>
#include <string.h>

#include "args.h"

int main(int argc, char **argv)
{
    if (argc != 2 || strlen(argv[1]) > 126)
        return 2;
    char tail[128];
    unsigned length = static_cast<unsigned>(strlen(argv[1]));
    memcpy(tail, argv[1], length);
    char *arguments[63];
    int count = split_arguments(tail, length, arguments, 63);
    for (int i = 0; i < count; ++i)
        printf("[%s]\n", arguments[i]);
    return 0;
}
