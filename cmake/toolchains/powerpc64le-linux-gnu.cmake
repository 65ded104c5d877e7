# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# 64-bit little-endian POWER Linux programs (Debian's ppc64el), cross-built by
# powerpc64le-linux-gnu-g++ and run by qemu-ppc64le.
set(triplet powerpc64le-linux-gnu)
set(processor ppc64le)
set(qemu qemu-ppc64le)
set(emulator_environment QEMU_SET_ENV)
set(elf_header ELF64 "little endian" PowerPC64)
set(debian_package yes)
include(${CMAKE_CURRENT_LIST_DIR}/../debian_cross.cmake)
