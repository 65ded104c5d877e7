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

# The proof of the DOS runtime's splitter, text stream and calls into DOS
# (checks/runtime_proof.py), for the DOS build's sizes: with the above in
# `--target proof`, and the test host.runtime_proof (label proof).
set(runtime_proof checks.runtime_proof --source ${PROJECT_SOURCE_DIR})
add_custom_command(TARGET proof POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E env ${test_environment} ${python} -m ${runtime_proof}
    --work ${CMAKE_CURRENT_BINARY_DIR}/proof
  VERBATIM)
quillfen_python_test(host.runtime_proof ${runtime_proof} --work ${work} LABELS proof TIMEOUT 1200)
