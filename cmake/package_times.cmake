# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#
# Run by CPack before it archives the staged files: every file and folder
# gets the source's date, so that the archive does not record when it was
# built.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
execute_process(
  COMMAND touch -h -d @${CPACK_QUILLFEN_SOURCE_DATE_EPOCH} ${entries}
    ${CPACK_TEMPORARY_INSTALL_DIRECTORY}
  COMMAND_ERROR_IS_FATAL ANY)
