# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#
# Run by CPack once the packages are written: takes out the times that
# the archiver records of the build itself.
execute_process(
  COMMAND ${CPACK_QUILLFEN_PYTHON} ${CPACK_QUILLFEN_SOURCE_DIR}/cmake/reproducible_archive.py
    ${CPACK_QUILLFEN_SOURCE_DATE_EPOCH} ${CPACK_PACKAGE_FILES}
  COMMAND_ERROR_IS_FATAL ANY)

# The DOS build is also a FreeDOS package, QUILLFEN.ZIP, beside its archive.
if(CPACK_QUILLFEN_FREEDOS_PROGRAM)
  execute_process(
    COMMAND ${CPACK_QUILLFEN_PYTHON} ${CPACK_QUILLFEN_SOURCE_DIR}/cmake/freedos_package.py
      ${CPACK_PACKAGE_DIRECTORY}/QUILLFEN.ZIP ${CPACK_PACKAGE_VERSION}
      ${CPACK_QUILLFEN_SOURCE_DATE_EPOCH} ${CPACK_QUILLFEN_FREEDOS_PROGRAM}
      ${CPACK_QUILLFEN_FREEDOS_TEXTS} ${CPACK_QUILLFEN_SOURCE_DIR}/LICENSE
      ${CPACK_QUILLFEN_SOURCE_DIR}
    COMMAND_ERROR_IS_FATAL ANY)
endif()
