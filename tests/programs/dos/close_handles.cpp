// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Test helper: runs a program the way a parent that has closed standard
// handles runs it, and ends with that program's exit status.
//   CLOSEHND HANDLES PROGRAM [ARGUMENT...]
// HANDLES: the digits of the handles to close: 1 for standard output alone,
// 12 with standard error, 012 with standard input too. 100 and up: this
// helper failed.

#include "exec.h"
#include "int21.h"

int main(int argc, char **argv)
{
    if (argc < 3)
        return 100;
    for (const char *handle = argv[1]; *handle != '\0'; ++handle) {
        // Function 3Eh: BX = handle; closes it for the child to inherit.
        dos_registers close_handle = {0x3e00, static_cast<unsigned short>(*handle - '0'), 0, 0, 0};
        if (*handle < '0' || *handle > '2' || int21(&close_handle) != 0)
            return 101;
    }
    int status = run_program(argv[2], argc - 3, argv + 3);
    return status < 0 ? 102 : status;
}
