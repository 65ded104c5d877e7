# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# 64-bit RISC-V Linux programs (Debian's riscv64), cross-built by riscv64-linux-
# gnu-g++ and run by qemu-riscv64.
set(triplet riscv64-linux-gnu)
set(processor riscv64)
set(qemu qemu-riscv64)
set(emulator_environment QEMU_SET_ENV)
set(elf_header ELF64 "little endian" RISC-V)
# No Debian package is cross-built for it here: riscv64 is not a bookworm
# architecture, so the archive has no libc6-dev:riscv64 to build against
# (host.cross_build_deps.riscv64 says while it has none).
set(debian_package no)
include(${CMAKE_CURRENT_LIST_DIR}/../debian_cross.cmake)
