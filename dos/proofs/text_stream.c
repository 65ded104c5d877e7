// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// What Frama-C reads to prove standard output's text stream (tests/checks/
// runtime_proof.py): its own source, which is C as well as C++. text_write,
// the stream owner's, is taken on its contract: it hands its bytes on.
#include "../text_stream.cpp"
