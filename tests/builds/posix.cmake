# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# Every Linux build, the host's own or one for another architecture, which
# runs through its emulator.

# A build for another architecture is named after its preset (linux-arm64),
# or after its triplet where no preset configured it; its programs run
# through its emulator, which gives them an environment variable of their
# own through the variable its toolchain file names.
if(CMAKE_CROSSCOMPILING)
  if(QUILLFEN_PRESET)
    set(suite ${QUILLFEN_PRESET})
  else()
    set(suite ${triplet})
  endif()
  set(quillfen_labels cross ${suite})
  set(emulator_options --emulator-environment ${emulator_environment})
else()
  set(suite host)
  set(quillfen_labels host)
  set(emulator_options "")
endif()

add_library(inject_faults MODULE faults/inject_faults.cpp)
# dlsym gives a void *, which becomes a pointer to the function it names:
# -Wpedantic objects to a cast that POSIX makes well defined.
target_compile_options(inject_faults PRIVATE -Wno-pedantic)
target_link_libraries(inject_faults PRIVATE ${CMAKE_DL_LIBS})

set(posix --program $<TARGET_FILE:quillfen> ${emulator} ${emulator_options}
  --interposer $<TARGET_FILE:inject_faults> --fuse-python ${FUSE_PYTHON})
quillfen_add_cases(${suite} posix OPTIONS ${posix})
quillfen_say_unrealised(posix)
quillfen_add_differential(${suite} posix OPTIONS ${posix})
quillfen_python_test(${suite}.unmade_faults checks.unmade_faults --runner posix ${posix}
  --work ${work} LABELS faults fuse)

# The console: the program in a real terminal, read back from the screen.
quillfen_python_test(${suite}.console checks.console --runner posix ${posix} --work ${work}
  LABELS console)
quillfen_python_test(${suite}.bad_input checks.bad_input --runner posix ${posix} --work ${work})
quillfen_python_test(${suite}.operation_kills checks.operation_kills --runner posix ${posix}
  --work ${work} LABELS kills fuse)
quillfen_python_test(${suite}.large checks.large --runner posix ${posix} --work ${work}
  LABELS large TIMEOUT 1800)
