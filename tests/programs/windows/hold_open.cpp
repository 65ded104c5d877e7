// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Test helper: holds a file open the way another program might while it runs
// a command line, and ends with that command's exit status.
//   hold_open write|read-exclusive|read-shared FILE COMMAND-LINE
// write: write access, sharing everything; read-exclusive: read access,
// sharing reading only; read-shared: read access, sharing reading and writing.

#include <string.h>
#include <windows.h>

#include "child.h"

int main(int argc, char **argv)
{
    if (argc != 4)
        return 100;
    DWORD access = GENERIC_READ;
    DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
    if (strcmp(argv[1], "write") == 0)
        access = GENERIC_WRITE;
    else if (strcmp(argv[1], "read-exclusive") == 0)
        sharing = FILE_SHARE_READ;
    else if (strcmp(argv[1], "read-shared") != 0)
        return 101;
    HANDLE held = CreateFileA(argv[2], access, sharing, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return 102;

    STARTUPINFOA startup = plain_startup();
    int status = run_child(argv[3], startup);
    CloseHandle(held);
    return status;
}
