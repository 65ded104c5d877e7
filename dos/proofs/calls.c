// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// What Frama-C reads to prove the runtime's calls into DOS (tests/checks/
// runtime_proof.py): their own sources, which are C as well as C++, against
// the contract int21.h gives INT 21h where __FRAMAC__ is defined.
#include "../int21.h"
#include "../isatty.cpp"
#include "../lseek.cpp"
#include "../open.cpp"
#include "../read.cpp"
#include "../write.cpp"
