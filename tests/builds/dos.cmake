# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# The DOS build under DOSBox 0.74, and under DOSBox-X for what DOSBox 0.74
# lacks (processors older than the 80386, long file names): the table (its
# faults from a failing file system under DOSBox's C: and from a DOS whose
# INT 21h fails), the differential test, a kill at each INT 21h call on the
# image, the MZ header, the console, the
# release archive, the FreeDOS package and firmware.
set(quillfen_labels dos)
if(NOT DOSBOX)
  message(FATAL_ERROR "The DOS tests run the program under DOSBox (Debian: dosbox)")
endif()
find_program(NODE node REQUIRED)

# DOS programs that the tests run beside the tool.
set(programs ${CMAKE_CURRENT_SOURCE_DIR}/programs/dos)
quillfen_dos_program(no_stdout nostdout programs/dos/no_stdout.cpp programs/dos/exec.cpp)
quillfen_dos_program(faults faults faults/dos/faults.cpp faults/dos/hook.S
  programs/dos/exec.cpp)
quillfen_dos_program(save_screen savescr programs/dos/save_screen.cpp)
quillfen_dos_program(exit_status exitst programs/dos/exit_status.cpp)
target_include_directories(no_stdout PRIVATE ${programs})
target_include_directories(faults PRIVATE ${programs})

set(helpers --helpers ${CMAKE_CURRENT_BINARY_DIR})
set(dosbox --program $<TARGET_FILE:quillfen16> ${emulator} ${helpers} --fuse-python ${FUSE_PYTHON})
set(dosbox_x --program $<TARGET_FILE:quillfen16> ${helpers} --node ${NODE})

quillfen_add_cases(dos dosbox OPTIONS ${dosbox})
quillfen_add_differential(dos dosbox OPTIONS ${dosbox})
quillfen_add_cases(dos.dosbox-x dosbox-x OPTIONS ${dosbox_x} LABELS dosbox-x)
quillfen_add_differential(dos.dosbox-x dosbox-x OPTIONS ${dosbox_x} LABELS dosbox-x)
quillfen_python_test(dos.operation_kills checks.operation_kills --runner dosbox ${dosbox}
  --work ${work} LABELS kills)
quillfen_python_test(dos.dosbox-x.operation_kills checks.operation_kills --runner dosbox-x
  ${dosbox_x} --work ${work} LABELS kills dosbox-x)
quillfen_add_unsupported(dos dosbox dosbox-x)

# Every exit status, 0 to 255, comes back through the DOS shell under each
# emulator, FAULTS.EXE's failures among them.
quillfen_python_test(dos.exit_statuses checks.exit_statuses --runner dosbox ${dosbox}
  --work ${work})
quillfen_python_test(dos.dosbox-x.exit_statuses checks.exit_statuses --runner dosbox-x
  ${dosbox_x} --work ${work} LABELS dosbox-x)
# The toolchain configures in any build folder, as CMake identifies the
# compiler there.
quillfen_python_test(dos.toolchain_folders checks.toolchain_folders --cmake ${CMAKE_COMMAND}
  --toolchain ${CMAKE_TOOLCHAIN_FILE})
quillfen_python_test(dos.header checks.dos_header --program $<TARGET_FILE:quillfen16>
  --map ${PROJECT_BINARY_DIR}/dos/quillf16.map)
quillfen_python_test(dos.console checks.console --runner dosbox ${dosbox} --work ${work}
  LABELS console)

quillfen_add_release_archive(dos dosbox $<TARGET_FILE:quillfen16> QUILLF16.EXE
  OPTIONS ${dosbox})

quillfen_add_firmware(dos dosbox "boot;mkrom;debian-roms" ${dosbox})

# The FreeDOS package, QUILLFEN.ZIP: its layout and LSM, its program running
# the table under DOSBox, and its sources building the same program.
set(freedos checks.freedos_package --package ${PROJECT_BINARY_DIR}/packages/QUILLFEN.ZIP
  --program $<TARGET_FILE:quillfen16> --epoch ${source_date_epoch})
quillfen_python_test(dos.freedos.package ${freedos} layout
  --unpack ${CMAKE_CURRENT_BINARY_DIR}/freedos --version ${PROJECT_VERSION}
  --source ${PROJECT_SOURCE_DIR} LABELS package SETS_UP freedos)
quillfen_python_test(dos.freedos.sources ${freedos} sources
  --work ${CMAKE_CURRENT_BINARY_DIR}/freedos-sources LABELS package)
quillfen_add_cases(dos.freedos dosbox FIXTURES freedos LABELS package OPTIONS ${dosbox}
  --program ${CMAKE_CURRENT_BINARY_DIR}/freedos/BIN/QUILLF16.EXE)
