// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#include "start.h"

#include "args.h"
#include "int21.h"

unsigned char command_tail[128];

// 126 characters hold at most 63 arguments; with the program's name and the
// closing null pointer, 65 entries can never overflow.
static const int most_arguments = 63;
static char *arguments[most_arguments + 2];
static char program_name[] = "QUILLF16";

// A parent may start the program with a standard handle closed. DOS would
// give that number to the image's open, and what the tool prints would be
// written into the image at exit. So each closed one of handles 0 to 2 is
// first opened on NUL (function 3Dh takes the lowest free handle): the image
// gets a higher one, and output to a closed handle goes nowhere. The open
// that returns a higher handle ends the loop; that handle is left to DOS.
static void fill_standard_handles()
{
    static const char nul[] = "NUL";
    for (;;) {
        dos_registers registers = {0x3d02, 0, 0, offset_of(nul), 0};
        if (int21(&registers) /*@ ghost ((char *)nul) */ != 0 || registers.ax > 2)
            return;
    }
}

int dos_start()
{
    fill_standard_handles();
    open_standard_output();
    unsigned length = command_tail[0] <= 126 ? command_tail[0] : 126;
    arguments[0] = program_name;
    int count = 1 + split_arguments(reinterpret_cast<char *>(command_tail) + 1, length,
                                    arguments + 1, most_arguments);
    arguments[count] = nullptr;
    int status = tool_main(count, arguments);
    flush_standard_output();
    return status;
}
