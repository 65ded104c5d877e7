// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Test helper: makes a named pipe, runs a command line while it serves it,
// and ends with that command's exit status.
//   serve_pipe NAME COMMAND-LINE
// Nothing is ever written to the pipe: a program that opens it and reads
// waits for ever.

#include <windows.h>

#include "child.h"

int main(int argc, char **argv)
{
    if (argc != 3)
        return 100;
    HANDLE pipe = CreateNamedPipeA(argv[1], PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 512,
                                   512, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        return 101;

    STARTUPINFOA startup = plain_startup();
    int status = run_child(argv[2], startup);
    CloseHandle(pipe);
    return status;
}
