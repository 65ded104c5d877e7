# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# The Windows build, run by Wine in a prefix of this test run.
set(quillfen_labels windows)
add_executable(hold_open programs/windows/hold_open.cpp)
add_executable(serve_pipe programs/windows/serve_pipe.cpp)
add_executable(show_arguments programs/windows/show_arguments.cpp)
add_executable(without_stdout programs/windows/without_stdout.cpp)

# Wine's server, which the prefix's start waits for and the last test stops.
find_program(WINESERVER wineserver REQUIRED)
set(prefix ${CMAKE_CURRENT_BINARY_DIR}/wineprefix)
set(wine --program $<TARGET_FILE:quillfen> ${emulator} --wineprefix ${prefix}
  --helpers $<TARGET_FILE_DIR:hold_open> --fuse-python ${FUSE_PYTHON})

# Every instruction of the program is one a Pentium Pro has, as iced-x86,
# run by Node.js, decodes it; no Wine, so no prefix.
find_program(NODE node REQUIRED)
quillfen_python_test(windows.instruction_set checks.instruction_set --objdump ${CMAKE_OBJDUMP}
  --node ${NODE} --program $<TARGET_FILE:quillfen>)

# One prefix per test run: made before the first test, its server stopped
# after the last. Every other Windows test runs in it.
quillfen_python_test(windows.prefix.create runners.wine create ${wine} --wineserver ${WINESERVER}
  SETS_UP wine)
quillfen_python_test(windows.prefix.stop runners.wine stop ${wine} --wineserver ${WINESERVER}
  CLEANS_UP wine)
set(quillfen_fixtures wine)

quillfen_add_cases(windows wine OPTIONS ${wine})
quillfen_say_unrealised(wine)
quillfen_add_differential(windows wine OPTIONS ${wine})
quillfen_python_test(windows.unmade_faults checks.unmade_faults --runner wine ${wine}
  --work ${work} LABELS faults fuse)
quillfen_python_test(windows.operation_kills checks.operation_kills --runner wine ${wine}
  --work ${work} LABELS kills fuse)

quillfen_add_release_archive(windows wine quillfen.exe OPTIONS ${wine})
quillfen_python_test(windows.imports checks.imports --objdump ${CMAKE_OBJDUMP}
  --program $<TARGET_FILE:quillfen>)
quillfen_python_test(windows.large checks.large --runner wine ${wine} --work ${work}
  LABELS large TIMEOUT 1800)
quillfen_add_firmware(windows wine "boot;make;mkrom;debian-roms" ${wine})
# The console: quillfen.exe in a real terminal, read back from the screen.
quillfen_python_test(windows.console checks.console --runner wine ${wine} --work ${work}
  LABELS console)
# The runtime's own split of the table of command lines, which the DOS
# start-up's splitter must match.
quillfen_python_test(windows.command_lines checks.command_lines --runner wine ${wine}
  --program $<TARGET_FILE:show_arguments>)
