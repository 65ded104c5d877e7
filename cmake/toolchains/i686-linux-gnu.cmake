# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# 32-bit x86 Linux programs (Debian's i386), cross-built by i686-linux-gnu-g++
# and run by qemu-i386.
set(triplet i686-linux-gnu)
set(processor i686)
set(qemu qemu-i386)
set(emulator_environment QEMU_SET_ENV)
set(elf_header ELF32 "little endian" "Intel 80386")
set(debian_package yes)
include(${CMAKE_CURRENT_LIST_DIR}/../debian_cross.cmake)
