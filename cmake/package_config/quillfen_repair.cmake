# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#
# The step that quillfen_repair() adds after a link:
#   cmake -DQUILLFEN=program -DIMAGE=image -P quillfen_repair.cmake
# quillfen makes IMAGE's checksum correct, its lines going to the build's
# output. Any status but 0 and 1 (or a program that could not be started)
# removes IMAGE and fails the step.
execute_process(COMMAND "${QUILLFEN}" "${IMAGE}" RESULT_VARIABLE status)
if(NOT status MATCHES "^[01]$")
  file(REMOVE "${IMAGE}")
  message(FATAL_ERROR "quillfen ended with status ${status}: ${IMAGE} is removed, "
    "since its checksum may be wrong")
endif()
