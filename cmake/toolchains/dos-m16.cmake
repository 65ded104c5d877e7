# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# Real-mode DOS programs for an 80386 or later: the host's GCC with -m16 and
# our own small runtime in place of a C library (dos/), linked by GNU ld into
# an MZ executable, and run by DOSBox.
set(CMAKE_SYSTEM_NAME DOS)
set(CMAKE_SYSTEM_PROCESSOR i386)

set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -m16 -march=i386 -x c++ -c /dev/null -o /dev/null
  RESULT_VARIABLE no_m16 OUTPUT_QUIET ERROR_QUIET)
if(no_m16)
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} cannot make 16-bit code (-m16 -march=i386); "
    "the DOS build needs GCC for x86 with 32-bit support (Debian: g++ and gcc-multilib)")
endif()

# 16-bit code for an 80386, with nothing of the host's C or C++ library: no
# headers, no start files, no exceptions or unwind tables; the stack kept
# 4-byte aligned, since it is only 2 KiB.
set(dos_flags "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-pie \
-fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector \
-fno-threadsafe-statics -fno-tree-loop-distribute-patterns -mpreferred-stack-boundary=2 -nostdinc -nostdinc++ -D__MSDOS__")
set(CMAKE_CXX_FLAGS_INIT "${dos_flags} -mregparm=3")
# Size before speed: the optimisation level of every build type, and the
# link-time optimisation with it. -flto is here, not above, because CMake
# identifies the compiler by compiling with the flags above and reading
# strings out of the object: an LTO object keeps them in compressed
# sections, and in some build folders (the folder's path is streamed with
# them) CMake cannot read the default language standard and stops.
foreach(type RELEASE DEBUG RELWITHDEBINFO MINSIZEREL)
  set(CMAKE_CXX_FLAGS_${type} "-Oz -flto -DNDEBUG" CACHE STRING "")
  set(CMAKE_ASM_FLAGS_${type} "-DNDEBUG" CACHE STRING "")
endforeach()
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-mregparm=3 -flto -Oz -m16 -nostdlib -static -no-pie -Wl,--no-dynamic-linker -Wl,--build-id=none")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# A DOS program runs under DOSBox (Debian's dosbox) through a small wrapper
# that makes it look like a host program: the current directory as C:, its
# output and its exit status passed back.
find_program(PYTHON3 python3 REQUIRED)
find_program(DOSBOX dosbox)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/../../tests/runners/dosbox.py
  ${DOSBOX})
