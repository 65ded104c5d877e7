# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# 64-bit ARM Linux programs (Debian's arm64), cross-built by aarch64-linux-
# gnu-g++ and run by qemu-aarch64.
set(triplet aarch64-linux-gnu)
set(processor aarch64)
set(qemu qemu-aarch64)
set(emulator_environment QEMU_SET_ENV)
set(elf_header ELF64 "little endian" AArch64)
set(debian_package yes)
include(${CMAKE_CURRENT_LIST_DIR}/../debian_cross.cmake)
