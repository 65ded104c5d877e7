# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#
# What every toolchain file for a Linux architecture shares, given its facts:
#   triplet               the GNU triplet
#   processor             the machine name (CMAKE_SYSTEM_PROCESSOR)
#   qemu                  qemu-user's program for it
#   emulator_environment  the variable through which that program gives an
#                         environment variable to the program it runs alone
#                         (qemu-user: QEMU_SET_ENV=NAME=VALUE), where one of
#                         its own would reach the emulator too
#   elf_header            what readelf -h says of its programs: class, byte
#                         order, machine
#   debian_package        whether its Debian package is cross-built here: yes,
#                         or no and why not
# Debian's cross compiler TRIPLET-g++ (g++-TRIPLET), and that architecture's
# libraries in /usr/TRIPLET, where qemu-user runs its programs, since this
# machine runs no foreign binary by itself. CMake passes the facts on to
# the tests (tests/builds/posix.cmake, native.cmake); architecture_fact.cmake
# prints one for the scripts.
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
