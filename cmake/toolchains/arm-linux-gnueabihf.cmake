# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# 32-bit ARM (hard float) Linux programs (Debian's armhf), cross-built by arm-
# linux-gnueabihf-g++ and run by qemu-arm.
set(triplet arm-linux-gnueabihf)
set(processor armv7l)
set(qemu qemu-arm)
set(emulator_environment QEMU_SET_ENV)
set(elf_header ELF32 "little endian" ARM)
set(debian_package yes)
include(${CMAKE_CURRENT_LIST_DIR}/../debian_cross.cmake)
