# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# 64-bit big-endian IBM Z Linux programs (Debian's s390x), cross-built by
# s390x-linux-gnu-g++ and run by qemu-s390x.
set(triplet s390x-linux-gnu)
set(processor s390x)
set(qemu qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/../debian_cross.cmake)
