# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# The DOS build under DOSBox.
quillfen_add_case_table(dos dos $<TARGET_FILE:quillfen16>)
quillfen_add_differential(dos $<TARGET_FILE:quillfen16>)

add_test(NAME dos.header
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/dos_header.py
    $<TARGET_FILE:quillfen16> ${PROJECT_BINARY_DIR}/dos/quillf16.map)

quillfen_add_package_check(dos $<TARGET_FILE:quillfen16>)
quillfen_add_case_table(dos.unpacked dos ${CMAKE_CURRENT_BINARY_DIR}/unpacked/QUILLF16.EXE)
