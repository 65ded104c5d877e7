# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# What only the build machine's own build runs.

# The DOS runtime's command-tail splitter and text stream, built for the host.
set(dos_runtime ${PROJECT_SOURCE_DIR}/dos)
add_executable(show_split unit/show_split.cpp ${dos_runtime}/args.cpp)
target_include_directories(show_split PRIVATE ${dos_runtime})
quillfen_python_test(host.dos_command_lines checks.command_lines --runner posix
  --program $<TARGET_FILE:show_split>)
add_executable(text_stream_test unit/text_stream_test.cpp ${dos_runtime}/text_stream.cpp)
target_include_directories(text_stream_test PRIVATE ${dos_runtime})
quillfen_test(host.dos_text_stream COMMAND text_stream_test)

# The splitter under libFuzzer and the address sanitizer (clang++), for a
# bounded number of inputs from a fixed seed. Not every architecture's
# clang has libFuzzer (Debian's libclang-rt-dev has none for some), so it
# is built only where clang++ links a fuzzer here; elsewhere the test says
# what is missing and skips.
find_program(CLANGXX clang++)
set(fuzzer_probe ${CMAKE_CURRENT_BINARY_DIR}/fuzzer_probe.cpp)
file(WRITE ${fuzzer_probe} "#include <stddef.h>\n#include <stdint.h>\n"
  "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }\n")
set(fuzzer_links 1)
if(CLANGXX)
  execute_process(COMMAND ${CLANGXX} -fsanitize=fuzzer,address ${fuzzer_probe}
    -o ${CMAKE_CURRENT_BINARY_DIR}/fuzzer_probe
    RESULT_VARIABLE fuzzer_links OUTPUT_QUIET ERROR_VARIABLE fuzzer_error)
endif()
if(fuzzer_links EQUAL 0)
  set(fuzzer ${CMAKE_CURRENT_BINARY_DIR}/split_fuzz)
  set(werror "")
  if(QUILLFEN_WERROR)
    set(werror -Werror)
  endif()
  add_custom_command(OUTPUT ${fuzzer}
    COMMAND ${CLANGXX} -std=c++17 -O1 -g -fsanitize=fuzzer,address -Wall -Wextra ${werror}
      -I${dos_runtime} ${CMAKE_CURRENT_SOURCE_DIR}/unit/split_fuzz.cpp
      ${dos_runtime}/args.cpp -o ${fuzzer}
    DEPENDS unit/split_fuzz.cpp ${dos_runtime}/args.cpp ${dos_runtime}/args.h
    COMMENT "Building the command-tail fuzzer")
  add_custom_target(split_fuzz ALL DEPENDS ${fuzzer})
  quillfen_test(host.dos_split_fuzz
    COMMAND ${fuzzer} -seed=1 -runs=300000 -max_len=127 -print_final_stats=1)
else()
  if(CLANGXX)
    string(REGEX REPLACE "\n.*" "" fuzzer_error "${fuzzer_error}")
    set(why "${CLANGXX} cannot link -fsanitize=fuzzer here: ${fuzzer_error}")
  else()
    set(why "there is no clang++")
  endif()
  message(STATUS "The command-tail fuzzer is not built: ${why}")
  quillfen_python_test(host.dos_split_fuzz checks.unavailable
    "the command-tail fuzzer was not built, for ${why}. It needs clang++ with libFuzzer"
    "(Debian: clang and libclang-rt-dev).")
endif()

quillfen_add_release_archive(host posix bin/quillfen OPTIONS ${posix})

# A whole release, made by scripts/release in a fresh clone of the commit:
# its folder, its sums, its signatures and the README's table of downloads;
# and what stops a release before it builds anything.
set(release checks.release --source ${PROJECT_SOURCE_DIR}
  --work ${CMAKE_CURRENT_BINARY_DIR}/release)
quillfen_python_test(host.release ${release} folder LABELS package TIMEOUT 1200)
quillfen_python_test(host.release_checks ${release} checks LABELS package)

# The Debian package of debian/: built by dpkg-buildpackage (which runs the
# tests above that need no QEMU, package, FUSE or foreign architecture),
# judged by lintian, installed and removed; cross-built for the other
# architectures; built from its source package.
set(debian checks.debian_package --source ${PROJECT_SOURCE_DIR})
set(native_package ${CMAKE_CURRENT_BINARY_DIR}/debian)
quillfen_python_test(host.debian_version ${debian} version --version ${PROJECT_VERSION}
  LABELS debian)
quillfen_python_test(host.debian_package ${debian} package --work ${native_package}
  LABELS debian package TIMEOUT 2400 SETS_UP debian-package)
quillfen_python_test(host.debian_source ${debian} source
  --work ${CMAKE_CURRENT_BINARY_DIR}/debian-source LABELS debian TIMEOUT 1200)
# The way Debian builds and tests it, in a clean bookworm buildd chroot made
# once per build tree: sbuild of the source package with its tests on, once
# as it is and once with libFuzzer gone from the chroot, as on an
# architecture whose clang has none; and autopkgtest in a testbed made from
# that chroot.
set(chroot ${CMAKE_CURRENT_BINARY_DIR}/chroot)
set(in_chroot checks.debian_chroot --source ${PROJECT_SOURCE_DIR}
  --chroot ${chroot}/bookworm.tar --native ${native_package})
quillfen_python_test(host.debian_chroot checks.debian_chroot chroot --work ${chroot}
  LABELS debian TIMEOUT 1200 SETS_UP debian-chroot)
quillfen_python_test(host.debian_sbuild ${in_chroot} sbuild
  --work ${CMAKE_CURRENT_BINARY_DIR}/sbuild LABELS debian TIMEOUT 1800
  FIXTURES debian-chroot debian-package)
quillfen_python_test(host.debian_sbuild_without_fuzzer ${in_chroot} sbuild --without-fuzzer
  --work ${CMAKE_CURRENT_BINARY_DIR}/sbuild-without-fuzzer LABELS debian TIMEOUT 1800
  FIXTURES debian-chroot debian-package)
quillfen_python_test(host.debian_autopkgtest ${in_chroot} autopkgtest
  --work ${CMAKE_CURRENT_BINARY_DIR}/autopkgtest LABELS debian TIMEOUT 1200
  FIXTURES debian-chroot debian-package)

# The tests but the Debian, firmware, proof and release ones, as an ordinary
# user and as root without CAP_LINUX_IMMUTABLE: what a user's machine or a
# container lacks skips, with its reason, and nothing fails.
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
# Its budget, for a build and two runs of the tests, is its own TIMEOUT,
# which it passes on to its runs of ctest as a stop time
# (checks/restricted.py), so that a test that hangs in there is named.
set(restricted_budget 2400)
quillfen_python_test(host.restricted checks.restricted --source ${PROJECT_SOURCE_DIR}
  --work ${CMAKE_CURRENT_BINARY_DIR}/restricted --jobs ${cores}
  --budget ${restricted_budget} LABELS debian TIMEOUT ${restricted_budget})

# Each Linux architecture that a toolchain file names: its Debian
# architecture, how its programs run here, what readelf -h says of them, and
# whether its package is cross-built here.
function(quillfen_cross_architecture toolchain arch_variable emulator_variable elf_variable
    package_variable)
  include(${toolchain})
  # -f: a Debian build sets the DEB_HOST_* variables of its own machine.
  execute_process(COMMAND dpkg-architecture -f -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  set(${arch_variable} ${arch} PARENT_SCOPE)
  set(${emulator_variable} ${CMAKE_CROSSCOMPILING_EMULATOR} PARENT_SCOPE)
  set(${elf_variable} ${elf_header} PARENT_SCOPE)
  set(${package_variable} ${debian_package} PARENT_SCOPE)
endfunction()

# The package cross-built for each that gets one, checked against this
# machine's and run through its emulator; and what a cross build needs, met
# (or, where the package is not cross-built, still out of reach).
file(GLOB toolchains ${PROJECT_SOURCE_DIR}/cmake/toolchains/*-linux-*.cmake)
foreach(toolchain IN LISTS toolchains)
  quillfen_cross_architecture(${toolchain} arch cross_emulator elf debian_package)
  list(TRANSFORM cross_emulator PREPEND --emulator= OUTPUT_VARIABLE cross_emulator)
  if(debian_package)
    quillfen_python_test(host.cross_package.${arch} ${debian} cross --arch ${arch}
      ${cross_emulator} --elf-header ${elf} --work ${CMAKE_CURRENT_BINARY_DIR}/cross-${arch}
      --native ${native_package} LABELS cross TIMEOUT 1200 FIXTURES debian-package)
  endif()
  quillfen_python_test(host.cross_build_deps.${arch} ${debian} build-deps --arch ${arch}
    --debian-package ${debian_package} LABELS cross)
endforeach()

# The cmake check installs this tree (cmake --install) and builds the
# example against the CMake package it installed.
quillfen_add_firmware(host posix "boot;make;cmake;debian-roms" ${posix} --cmake ${CMAKE_COMMAND}
  --build-tree ${PROJECT_BINARY_DIR})
# What the README shows of the example's recipes is the example's own text,
# and its shell idioms do what it says with this build's program.
quillfen_python_test(host.readme_recipes checks.readme_recipes --program $<TARGET_FILE:quillfen>
  --work ${work} LABELS firmware)

include(builds/proof.cmake)
