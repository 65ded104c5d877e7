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
# Debian's armhf ABI since trixie: 64-bit file offsets and times, which
# dpkg-buildflags passes to every package build there.
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
include(${CMAKE_CURRENT_LIST_DIR}/../debian_cross.cmake)
