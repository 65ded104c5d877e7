# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#
# What every toolchain file for a Linux architecture shares, given the GNU
# triplet (triplet), the machine name (processor), qemu-user's program for
# it (qemu) and whether its Debian package is cross-built here
# (debian_package: yes, or no and why not): Debian's cross compiler
# TRIPLET-g++ (g++-TRIPLET), and that architecture's libraries in
# /usr/TRIPLET, where qemu-user runs its programs, since this machine runs
# no foreign binary by itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${processor})
set(CMAKE_LIBRARY_ARCHITECTURE ${triplet})

set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The program runs on the cross toolchain's C library alone. Where the
# architecture's own libc6 is installed too (multiarch, for cross-building
# its package), the dynamic loader would find that one through this
# machine's /etc/ld.so.cache and mix two builds of glibc, which ppc64el's
# does not survive; its search path, /lib inside the -L prefix, comes first.
set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu} -L /usr/${triplet} -E LD_LIBRARY_PATH=/lib)
