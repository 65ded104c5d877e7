# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# 32-bit Windows console programs, cross-built by MinGW-w64 (Debian package
# g++-mingw-w64-i686) and run by Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The processor it must run on: a Pentium Pro, with no MMX or SSE, tuned
# for today's (what this compiler takes by default, said here;
# windows.instruction_set judges every instruction of the program against
# the Pentium Pro's features).
set(CMAKE_CXX_FLAGS_INIT "-march=pentiumpro -mtune=generic")

# The program must start on a Windows that has only its own DLLs: the GCC
# and C++ runtimes are linked in, and msvcrt.dll is the C library. No
# symbols, and no link time in the PE header, so that a build is reproducible.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -s -Wl,--no-insert-timestamp")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
