# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# The Windows build under Wine: the table, the share modes, the output file,
# the import table and the 2 GiB boundary.
add_executable(hold_open windows/hold_open.cpp)
add_executable(show_arguments windows/show_arguments.cpp)
add_executable(no_stdout windows/no_stdout.cpp)

set(prefix ${CMAKE_CURRENT_BINARY_DIR}/wineprefix)
set(work ${CMAKE_CURRENT_BINARY_DIR}/cases)
set(checks ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/windows_checks.py)

# One prefix per test run: made before the first test, its server stopped after the last.
add_test(NAME windows.prefix.create
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/wine_prefix.py create ${prefix})
add_test(NAME windows.prefix.stop
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/wine_prefix.py stop ${prefix})
set_tests_properties(windows.prefix.create PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(windows.prefix.stop PROPERTIES FIXTURES_CLEANUP wine)

quillfen_add_case_table(windows windows $<TARGET_FILE:quillfen>
  --wineprefix ${prefix} --helpers $<TARGET_FILE_DIR:hold_open>)
quillfen_add_package_check(windows $<TARGET_FILE:quillfen>)
quillfen_add_case_table(windows.unpacked windows ${CMAKE_CURRENT_BINARY_DIR}/unpacked/quillfen.exe
  --wineprefix ${prefix} --helpers $<TARGET_FILE_DIR:hold_open>)
quillfen_add_differential(windows windows $<TARGET_FILE:quillfen> --wineprefix ${prefix})

add_test(NAME windows.imports COMMAND ${checks} imports ${CMAKE_OBJDUMP} $<TARGET_FILE:quillfen>)
add_test(NAME windows.redirect COMMAND ${checks} redirect ${prefix} $<TARGET_FILE:quillfen> ${work})
add_test(NAME windows.large COMMAND ${checks} large ${prefix} $<TARGET_FILE:quillfen> ${work})
set_tests_properties(windows.large PROPERTIES LABELS "large;windows" TIMEOUT 1800)

quillfen_add_firmware(windows $<TARGET_FILE:quillfen> "boot;make;mkrom;debian-roms"
  --wineprefix ${prefix})

# The console: quillfen.exe in a real terminal, read back from the screen.
add_test(NAME windows.console
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/console.py windows ${prefix}
    $<TARGET_FILE:quillfen> ${work})
set_tests_properties(windows.console PROPERTIES LABELS "console;windows")
quillfen_label_tests("^windows\\.stdout_" console)

# The runtime's own split of the table of command lines, which the DOS
# start-up's splitter must match.
add_test(NAME windows.command_lines
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/check_split.py windows
    $<TARGET_FILE:show_arguments> ${prefix})

# Every Windows test runs in the prefix of this test run.
quillfen_require_fixture(wine "^windows\\." "^windows\\.prefix\\.")
