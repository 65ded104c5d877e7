// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// What Frama-C reads to prove the runtime's memset and memcpy (tests/checks/
// runtime_proof.py): their own source, which is C as well as C++.
#include "../memory.cpp"
