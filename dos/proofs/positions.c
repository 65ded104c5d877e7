// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// What Frama-C reads to prove that the runtime's lseek is the lseek the
// tool's proof takes (tests/checks/runtime_proof.py, dos-positions): the
// contract of src/seek_contract.h, the one the tool's proof reads, given to
// a function that calls the runtime's lseek and keeps the tool's record of
// what it did, a statement of ghost code to a field. The runtime's lseek is
// taken on its contract (dos/include/unistd.h), which dos-calls proves of
// dos/lseek.cpp against INT 21h's; so the tool's assumption of lseek on DOS
// rests on INT 21h's alone, for an image the tool's records follow as
// seek_contract.h says.
#include "../int21.h"
#include <unistd.h>

typedef long system_position; // dos/lseek.cpp's position, 32 bits

#define lseek tool_lseek
#include "../../src/seek_contract.h"
#undef lseek

system_position tool_lseek(int image, system_position offset, int origin)
{
    system_position answer = lseek(image, offset, origin);
    /*@ ghost
      if (offset == 0 && origin != SEEK_SET) {
        queries++;
        if (origin == SEEK_CUR)
          pointer_answer = answer;
        else
          length_answer = answer;
      } else {
        seeks++;
        sought = answer;
      }
      if (answer != -1)
        pointer = answer;
    */
    return answer;
}
