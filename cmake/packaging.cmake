# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#
# What each build installs and CPack bundles: for Linux a .tar.gz of the
# program, its man page, README and licence (share/doc/quillfen/), and its
# CMake package; for Windows and DOS a .zip of the program, the README, the
# man page as plain text, the licence as LICENSE.TXT and the example
# MKROM.BAT, with CR LF line ends and, for DOS, names in 8.3 upper case, and
# for DOS also the FreeDOS package QUILLFEN.ZIP.
# Packages are reproducible: every time in them is the source's date.

# The source's date: SOURCE_DATE_EPOCH if set, else the commit's time.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(source_date_epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  # Else, in a tree that is not in git (an unpacked source tarball), the
  # release's own date: NEWS.md's for this version, at 00:00 UTC.
  set(news_entry "")
  if(NOT source_date_epoch AND EXISTS ${PROJECT_SOURCE_DIR}/NEWS.md)
    file(STRINGS ${PROJECT_SOURCE_DIR}/NEWS.md news_entry REGEX "^## ${PROJECT_VERSION} \\(")
  endif()
  if(NOT source_date_epoch AND news_entry MATCHES "\\(([0-9]+)-0*([0-9]+)-0*([0-9]+)\\)")
    # Days from 1970-01-01 to that date in the proleptic Gregorian calendar.
    set(year ${CMAKE_MATCH_1})
    set(month ${CMAKE_MATCH_2})
    set(day ${CMAKE_MATCH_3})
    if(month LESS_EQUAL 2)
      math(EXPR year "${year} - 1")
    endif()
    math(EXPR era "${year} / 400")
    math(EXPR year_of_era "${year} - ${era} * 400")
    math(EXPR day_of_year "(153 * ((${month} + 9) % 12) + 2) / 5 + ${day} - 1")
    math(EXPR day_of_era
      "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
    math(EXPR source_date_epoch "(${era} * 146097 + ${day_of_era} - 719468) * 86400")
  endif()
  if(NOT source_date_epoch)
    message(FATAL_ERROR "Set SOURCE_DATE_EPOCH: the source is not in git, NEWS.md has no "
      "dated entry for ${PROJECT_VERSION}, and the packages need a date that does not change "
      "from build to build")
  endif()
endif()

# README, man page, licence and the example batch file as DOS text files,
# named as each bundle wants them.
function(quillfen_dos_texts readme manual licence batch)
  set(text_script ${PROJECT_SOURCE_DIR}/cmake/dos_text.cmake)
  add_custom_command(OUTPUT ${manual}
    COMMAND ${CMAKE_COMMAND} -DMAN_PAGE=${PROJECT_SOURCE_DIR}/quillfen.1 -DOUTPUT=${manual}
      -P ${text_script}
    DEPENDS ${PROJECT_SOURCE_DIR}/quillfen.1 ${text_script})
  set(texts ${manual})
  foreach(pair IN ITEMS "README.md=${readme}" "LICENSE=${licence}"
      "examples/option-rom/MKROM.BAT=${batch}")
    string(REGEX REPLACE "=.*" "" input "${pair}")
    string(REGEX REPLACE "^[^=]*=" "" output "${pair}")
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${input} -DOUTPUT=${output}
        -P ${text_script}
      DEPENDS ${PROJECT_SOURCE_DIR}/${input} ${text_script})
    list(APPEND texts ${output})
  endforeach()
  add_custom_target(dos_texts ALL DEPENDS ${texts})
  install(FILES ${texts} DESTINATION .)
endfunction()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  include(GNUInstallDirs)
  install(TARGETS quillfen EXPORT QuillfenTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES quillfen.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The CMake package, for find_package(Quillfen): the program as the
  # imported target Quillfen::quillfen, and quillfen_repair(). In share/,
  # since nothing in it depends on the architecture: a 32-bit firmware
  # build takes the 64-bit program (ARCH_INDEPENDENT), and the paths are
  # relative to where the package lies, so an archive unpacks anywhere.
  include(CMakePackageConfigHelpers)
  set(package_config ${CMAKE_INSTALL_DATADIR}/cmake/Quillfen)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuillfenConfigVersion.cmake
    COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
  install(EXPORT QuillfenTargets NAMESPACE Quillfen:: DESTINATION ${package_config})
  file(RELATIVE_PATH package_to_program /${package_config} /${CMAKE_INSTALL_BINDIR}/quillfen)
  configure_file(cmake/package_config/QuillfenConfig.cmake.in QuillfenConfig.cmake @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/QuillfenConfig.cmake
    cmake/package_config/quillfen_repair.cmake ${PROJECT_BINARY_DIR}/QuillfenConfigVersion.cmake
    DESTINATION ${package_config})
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
elseif(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  install(TARGETS quillfen RUNTIME DESTINATION .)
  quillfen_dos_texts(${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/QUILLFEN.TXT
    ${PROJECT_BINARY_DIR}/LICENSE.TXT ${PROJECT_BINARY_DIR}/MKROM.BAT)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  install(FILES $<TARGET_FILE:quillfen16> DESTINATION . RENAME QUILLF16.EXE)
  quillfen_dos_texts(${PROJECT_BINARY_DIR}/README.TXT ${PROJECT_BINARY_DIR}/QUILLFEN.TXT
    ${PROJECT_BINARY_DIR}/LICENSE.TXT ${PROJECT_BINARY_DIR}/MKROM.BAT)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME dos)
  # For the FreeDOS package that package_finish.cmake writes.
  set(CPACK_QUILLFEN_FREEDOS_PROGRAM ${PROJECT_BINARY_DIR}/quillf16.exe)
  set(CPACK_QUILLFEN_FREEDOS_TEXTS ${PROJECT_BINARY_DIR}/README.TXT ${PROJECT_BINARY_DIR}/QUILLFEN.TXT)
endif()

set(CPACK_PACKAGE_NAME quillfen)
set(CPACK_PACKAGE_VENDOR "The Quillfen developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Checks and repairs the 8-bit checksum of a PC firmware image")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_QUILLFEN_SOURCE_DATE_EPOCH ${source_date_epoch})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_times.cmake)
find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)
set(CPACK_QUILLFEN_PYTHON ${Python3_EXECUTABLE})
set(CPACK_QUILLFEN_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_finish.cmake)
include(CPack)
