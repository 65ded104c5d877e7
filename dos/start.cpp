// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#include "start.h"

#include "args.h"

unsigned char command_tail[128];

// 126 characters hold at most 63 arguments; with the program's name and the
// closing null pointer, 65 entries can never overflow.
static const int most_arguments = 63;
static char *arguments[most_arguments + 2];
static char program_name[] = "QUILLF16";

int dos_start()
{
    unsigned length = command_tail[0] <= 126 ? command_tail[0] : 126;
    arguments[0] = program_name;
    int count = 1 + split_arguments(reinterpret_cast<char *>(command_tail) + 1, length,
                                    arguments + 1, most_arguments);
    arguments[count] = nullptr;
    int status = tool_main(count, arguments);
    flush_standard_output();
    return status;
}
