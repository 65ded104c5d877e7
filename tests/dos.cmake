# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# The DOS build under DOSBox 0.74, and under DOSBox-X for what DOSBox 0.74
# lacks: processors older than the 80386 and long file names.

# DOS programs that the tests run beside the tool.
quillfen_dos_program(no_stdout nostdout dos/no_stdout.cpp)
quillfen_dos_program(save_screen savescr dos/save_screen.cpp)
set(helpers ${CMAKE_CURRENT_BINARY_DIR})

quillfen_add_case_table(dos dos $<TARGET_FILE:quillfen16> --helpers ${helpers})
quillfen_add_differential(dos dos $<TARGET_FILE:quillfen16>)

add_test(NAME dos.header
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/dos_header.py
    $<TARGET_FILE:quillfen16> ${PROJECT_BINARY_DIR}/dos/quillf16.map)

quillfen_add_package_check(dos $<TARGET_FILE:quillfen16>)
quillfen_add_case_table(dos.unpacked dos ${CMAKE_CURRENT_BINARY_DIR}/unpacked/QUILLF16.EXE
  --helpers ${helpers})

quillfen_add_firmware(dos $<TARGET_FILE:quillfen16> "boot;mkrom;debian-roms" --helpers ${helpers})

# DOSBox-X (tests/dosbox_x.js, from npm): the whole table and the
# differential test on an 80386 with long file names, and the cases that
# need an 8086, an 80286 or no long file names.
quillfen_add_case_table(dos.dosbox-x dosbox-x $<TARGET_FILE:quillfen16> --helpers ${helpers})
quillfen_add_differential(dos.dosbox-x dosbox-x $<TARGET_FILE:quillfen16>)

# The console: standard output not redirected, read back from the screen.
add_test(NAME dos.console
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/console.py dos
    $<TARGET_FILE:quillfen16> ${CMAKE_CURRENT_BINARY_DIR}/cases $<TARGET_FILE:save_screen>)
set_tests_properties(dos.console PROPERTIES LABELS "console;dos")
quillfen_label_tests("^dos\\.(dosbox-x\\.)?stdout_" console)

# The FreeDOS package, QUILLFEN.ZIP: its layout and LSM, its program running
# the table under DOSBox, and its sources building the same program.
set(freedos ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/check_freedos_package.py)
set(freedos_package ${PROJECT_BINARY_DIR}/packages/QUILLFEN.ZIP)
add_test(NAME dos.freedos.package
  COMMAND ${freedos} layout ${freedos_package} ${CMAKE_CURRENT_BINARY_DIR}/freedos
    $<TARGET_FILE:quillfen16> ${PROJECT_VERSION} ${source_date_epoch} ${PROJECT_SOURCE_DIR})
add_test(NAME dos.freedos.sources
  COMMAND ${freedos} sources ${freedos_package} ${CMAKE_CURRENT_BINARY_DIR}/freedos-sources
    $<TARGET_FILE:quillfen16> ${source_date_epoch})
set_tests_properties(dos.freedos.package PROPERTIES FIXTURES_SETUP freedos LABELS package)
set_tests_properties(dos.freedos.sources PROPERTIES LABELS package)
quillfen_add_case_table(dos.freedos dos ${CMAKE_CURRENT_BINARY_DIR}/freedos/BIN/QUILLF16.EXE
  --helpers ${helpers})
quillfen_require_fixture(freedos "^dos\\.freedos\\." "^dos\\.freedos\\.(package|sources)$")
