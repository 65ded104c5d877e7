# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# The DOS build under DOSBox 0.74, and under DOSBox-X for what DOSBox 0.74
# lacks (processors older than the 80386, long file names).
set(quillfen_labels dos)
if(NOT DOSBOX)
  message(FATAL_ERROR "The DOS tests run the program under DOSBox (Debian: dosbox)")
endif()
find_program(NODE node REQUIRED)

# DOS programs that the tests run beside the tool.
set(programs ${CMAKE_CURRENT_SOURCE_DIR}/programs/dos)
quillfen_dos_program(close_handles closehnd programs/dos/close_handles.cpp
  programs/dos/exec.cpp)
quillfen_dos_program(faults faults faults/dos/faults.cpp faults/dos/hook.S
  programs/dos/exec.cpp)
quillfen_dos_program(save_screen savescr programs/dos/save_screen.cpp)
target_include_directories(close_handles PRIVATE ${programs})
target_include_directories(faults PRIVATE ${programs})

set(helpers --helpers ${CMAKE_CURRENT_BINARY_DIR})
set(dosbox --program $<TARGET_FILE:quillfen16> ${emulator} ${helpers} --fuse-python ${FUSE_PYTHON})
set(dosbox_x --program $<TARGET_FILE:quillfen16> ${helpers} --node ${NODE})

quillfen_add_cases(dos dosbox OPTIONS ${dosbox})
quillfen_add_differential(dos dosbox OPTIONS ${dosbox})
quillfen_add_cases(dos.dosbox-x dosbox-x OPTIONS ${dosbox_x} LABELS dosbox-x)
quillfen_add_differential(dos.dosbox-x dosbox-x OPTIONS ${dosbox_x} LABELS dosbox-x)
quillfen_say_unrealised(dosbox dosbox-x)
quillfen_python_test(dos.unmade_faults checks.unmade_faults --runner dosbox ${dosbox}
  --work ${work} LABELS faults fuse)
quillfen_python_test(dos.dosbox-x.unmade_faults checks.unmade_faults --runner dosbox-x
  ${dosbox_x} --work ${work} LABELS faults dosbox-x)
quillfen_python_test(dos.operation_kills checks.operation_kills --runner dosbox ${dosbox}
  --work ${work} LABELS kills)
quillfen_python_test(dos.dosbox-x.operation_kills checks.operation_kills --runner dosbox-x
  ${dosbox_x} --work ${work} LABELS kills dosbox-x)

# CMake identifies the compiler as every build folder configures.
quillfen_python_test(dos.compiler_identification checks.compiler_identification
  --cmake ${CMAKE_COMMAND} --toolchain ${CMAKE_TOOLCHAIN_FILE} --work ${work})
quillfen_python_test(dos.size checks.dos_size --program $<TARGET_FILE:quillfen16>)
# The sum's instructions in the program are those of the model the proof reads.
quillfen_python_test(dos.sum_instructions checks.dos_sum_instructions --objdump ${CMAKE_OBJDUMP}
  --source ${PROJECT_SOURCE_DIR} --program $<TARGET_FILE:quillfen16>)
quillfen_python_test(dos.console checks.console --runner dosbox ${dosbox} --work ${work}
  LABELS console)

quillfen_add_release_archive(dos dosbox QUILLF16.EXE OPTIONS ${dosbox})

quillfen_add_firmware(dos dosbox "boot;mkrom;debian-roms" ${dosbox})

# The FreeDOS package, QUILLFEN.ZIP: its layout and LSM, its program, run
# once from where the package puts it, and its sources building the same
# program.
set(freedos checks.freedos_package --package ${PROJECT_BINARY_DIR}/packages/QUILLFEN.ZIP
  --epoch ${source_date_epoch})
quillfen_python_test(dos.freedos.package ${freedos} layout --version ${PROJECT_VERSION}
  --source ${PROJECT_SOURCE_DIR} --runner dosbox ${dosbox} --work ${work} LABELS package)
quillfen_python_test(dos.freedos.sources ${freedos} sources --program $<TARGET_FILE:quillfen16>
  --work ${CMAKE_CURRENT_BINARY_DIR}/freedos-sources LABELS package)
