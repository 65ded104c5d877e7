// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Test helper: runs a command line with no standard output handle, and ends
// with that command's exit status.
//   without_stdout invalid|null COMMAND-LINE
// invalid: the child's standard output is INVALID_HANDLE_VALUE; null: NULL.
// Its standard input and error are this program's.

#include <string.h>
#include <windows.h>

#include "child.h"

int main(int argc, char **argv)
{
    if (argc != 3)
        return 100;
    HANDLE output;
    if (strcmp(argv[1], "invalid") == 0)
        output = INVALID_HANDLE_VALUE;
    else if (strcmp(argv[1], "null") == 0)
        output = nullptr;
    else
        return 101;

    STARTUPINFOA startup = plain_startup();
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    return run_child(argv[2], startup);
}
