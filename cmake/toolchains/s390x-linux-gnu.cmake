# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# 64-bit big-endian IBM Z Linux programs (Debian's s390x), cross-built by
# s390x-linux-gnu-g++ and run by qemu-s390x.
set(triplet s390x-linux-gnu)
set(processor s390x)
set(qemu qemu-s390x)
set(emulator_environment QEMU_SET_ENV)
set(elf_header ELF64 "big endian" "IBM S/390")
# No Debian package is cross-built for it here: a cross build takes the
# architecture's libc6-dev through multiarch, which must be the same version
# as this machine's libc6, and bookworm-security builds s390x's libc6 later
# than the other architectures' (host.cross_build_deps.s390x says while it
# does).
set(debian_package no)
include(${CMAKE_CURRENT_LIST_DIR}/../debian_cross.cmake)
