// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// What Frama-C reads to prove the start and standard output (tests/checks/
// runtime_proof.py): their own sources, which are C as well as C++, against
// INT 21h's contract and the contracts of the calls, the splitter, the text
// stream and the tool's main.
#include "../int21.h"
#include "../start.cpp"
#include "../stdout.cpp"
