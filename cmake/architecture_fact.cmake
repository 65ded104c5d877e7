# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# Prints one fact that a Linux architecture's toolchain file states, for the
# scripts: cmake -DTOOLCHAIN=FILE -DFACT=NAME -P cmake/architecture_fact.cmake
include(${TOOLCHAIN})
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${${FACT}}")
