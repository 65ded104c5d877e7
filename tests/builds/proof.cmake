# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
# The proof of src/check_and_repair.c (checks/proof.py): Frama-C's WP, for
# each build's integer sizes. `--target proof` runs it on its own; the test
# host.proof (label proof) runs it with the rest. Nothing the tool is built
# from needs it, and the Debian package's build leaves it out.
set(proof checks.proof --source ${PROJECT_SOURCE_DIR})
add_custom_target(proof
  COMMAND ${CMAKE_COMMAND} -E env ${test_environment} ${python} -m ${proof}
    --work ${CMAKE_CURRENT_BINARY_DIR}/proof
  USES_TERMINAL VERBATIM COMMENT "Proving src/check_and_repair.c")
quillfen_python_test(host.proof ${proof} --work ${work} LABELS proof TIMEOUT 1200)
