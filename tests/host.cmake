# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# The host build: the table, with failures injected into its system calls.
add_library(inject_faults MODULE inject_faults.cpp)
target_compile_options(inject_faults PRIVATE -Wno-pedantic)
target_link_libraries(inject_faults PRIVATE ${CMAKE_DL_LIBS})

quillfen_add_case_table(host host $<TARGET_FILE:quillfen>
  --interposer $<TARGET_FILE:inject_faults>)
quillfen_add_differential(host host $<TARGET_FILE:quillfen>)

# The DOS runtime's pure parts, built for the host.
set(dos_runtime ${PROJECT_SOURCE_DIR}/dos)
add_executable(show_split dos_runtime/show_split.cpp ${dos_runtime}/args.cpp)
target_include_directories(show_split PRIVATE ${dos_runtime})
add_test(NAME host.dos_command_lines
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/check_split.py host
    $<TARGET_FILE:show_split>)

add_executable(text_stream_test dos_runtime/text_stream_test.cpp ${dos_runtime}/text_stream.cpp)
target_include_directories(text_stream_test PRIVATE ${dos_runtime})
add_test(NAME host.dos_text_stream COMMAND text_stream_test)

# The splitter under libFuzzer and the address sanitizer (clang++), for a
# bounded number of inputs from a fixed seed.
find_program(CLANGXX clang++ REQUIRED)
set(fuzzer ${CMAKE_CURRENT_BINARY_DIR}/split_fuzz)
add_custom_command(OUTPUT ${fuzzer}
  COMMAND ${CLANGXX} -std=c++17 -O1 -g -fsanitize=fuzzer,address -Wall -Wextra -Werror
    -I${dos_runtime} ${CMAKE_CURRENT_SOURCE_DIR}/dos_runtime/split_fuzz.cpp
    ${dos_runtime}/args.cpp -o ${fuzzer}
  DEPENDS dos_runtime/split_fuzz.cpp ${dos_runtime}/args.cpp ${dos_runtime}/args.h
  COMMENT "Building the command-tail fuzzer")
add_custom_target(split_fuzz ALL DEPENDS ${fuzzer})
add_test(NAME host.dos_split_fuzz
  COMMAND ${fuzzer} -seed=1 -runs=300000 -max_len=127 -print_final_stats=1)

# Kill safety, bad input, unwritable standard output, and the 2 GiB boundary.
set(work ${CMAKE_CURRENT_BINARY_DIR}/cases)
add_test(NAME host.kill_safety
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/kill_safety.py
    $<TARGET_FILE:quillfen> ${work} 60)
foreach(check bad-input stdout large)
  string(REPLACE "-" "_" name ${check})
  add_test(NAME host.${name}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/host_edges.py
      ${check} $<TARGET_FILE:quillfen> ${work})
endforeach()
set_tests_properties(host.large PROPERTIES LABELS "large;host" TIMEOUT 900)

quillfen_add_package_check(host $<TARGET_FILE:quillfen>)

# The Debian package of debian/: built by dpkg-buildpackage (which runs the
# tests above that need neither QEMU nor a package), judged by lintian,
# installed and removed. It installs a system package, and runs alone.
set(debian ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/debian_package.py)
add_test(NAME host.debian_version COMMAND ${debian} version ${PROJECT_SOURCE_DIR})
add_test(NAME host.debian_package
  COMMAND ${debian} package ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/debian)
set_tests_properties(host.debian_version PROPERTIES LABELS "debian;host")
set_tests_properties(host.debian_package PROPERTIES LABELS "debian;package;host"
  RUN_SERIAL TRUE TIMEOUT 1200)
quillfen_add_firmware(host $<TARGET_FILE:quillfen> "boot;make;cmake;debian-roms")
# What the README shows of the example's recipes is the example's own text.
add_test(NAME host.readme_recipes
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/readme_recipes.py)
set_tests_properties(host.readme_recipes PROPERTIES LABELS "firmware;host")
