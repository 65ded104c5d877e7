// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// What the Windows test helpers share: starting a command line and waiting
// for its exit status.
#ifndef QUILLFEN_TESTS_WINDOWS_CHILD_H
#define QUILLFEN_TESTS_WINDOWS_CHILD_H

#include <windows.h>

// Start-up information with nothing set: the child gets what Windows gives.
inline STARTUPINFOA plain_startup()
{
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    return startup;
}

// Runs the command line with the given start-up information, letting it
// inherit this program's inheritable handles; gives its exit status, or 103
// when it could not be started.
inline int run_child(char *command_line, STARTUPINFOA &startup)
{
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process))
        return 103;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 104;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}

#endif
