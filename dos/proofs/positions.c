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
// rests on INT 21h's alone, for an image the tool's records follow as below.
#include "../int21.h"
#include <unistd.h>

typedef long system_position; // dos/lseek.cpp's position, 32 bits

// The state the runtime's lseek changes, and how the tool's records stand to
// it: the image's handle is the one INT 21h's contract follows, the tool's
// pointer is its file pointer, and the tool's image length its file's size,
// under 2 GiB (a position DOS gives in 32 bits, which lseek returns signed);
// and a seek that works, as the tool's proof takes it, is one that DOS does.
#define SYSTEM_STATE dos, sent_count
#define system_follows(image)                                                   \
    (0 <= (image) <= 0xffff && (image) == dos_image && 0 <= pointer <= 0x7fffffff && \
     pointer == dos.pointer && image_length == dos_file_size &&                   \
     image_length <= 0x7fffffff && (seek_works ==> dos_seeks_work))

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
