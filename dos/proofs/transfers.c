// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// What Frama-C reads to prove that the runtime's read and write are the read
// and write the tool's proof takes (tests/checks/runtime_proof.py,
// dos-transfers): the contracts of src/transfer_contract.h, the ones the
// tool's proof reads, given to functions that call the runtime's read and
// write and keep the tool's records of what they did, in ghost code. The
// runtime's read and write are taken on their contracts (dos/include/
// unistd.h), which dos-calls proves of dos/read.cpp and dos/write.cpp
// against INT 21h's, and this configuration proves again with the bytes a
// write takes seen as the tool's, unsigned char (QUILLFEN_WRITES_BYTES: the
// proof's memory model cannot see one as the other through a cast); so the
// tool's assumption of read and write on DOS rests on INT 21h's alone, for
// an image the tool's records follow as seek_contract.h says.
#define QUILLFEN_WRITES_BYTES
#include "../int21.h"
#include <unistd.h>

#include "../read.cpp"
#include "../write.cpp"

typedef long system_position;     // dos/lseek.cpp's position, 32 bits
typedef int transfer_count;       // what dos/read.cpp and dos/write.cpp return
typedef unsigned int transfer_size;

#define lseek tool_lseek
#include "../../src/seek_contract.h"
#undef lseek
#define read tool_read
#define write tool_write
#include "../../src/transfer_contract.h"
#undef read
#undef write

transfer_count tool_read(int image, unsigned char *buffer, transfer_size size)
{
    transfer_count got = read(image, buffer, size);
    /*@ ghost
      if (got >= 0)
        pointer = pointer + got;
      in_order = in_order && got >= 0;
      if (got > 0) {
        unsigned char sum = 0;
        /@ loop invariant 0 <= i <= got;
           loop invariant sum == sum_of_bytes(buffer, i);
           loop assigns i, sum;
           loop variant got - i;
        @/
        for (int i = 0; i < got; i++)
          sum = (unsigned char)(sum + buffer[i]);
        bytes_read = bytes_read + got;
        read_sum = (unsigned char)(read_sum + sum);
        last_read = buffer[got - 1];
        read_end = 0;
      } else
        read_end = got == 0 ? 1 : -1;
    */
    return got;
}

transfer_count tool_write(int image, const unsigned char *bytes, transfer_size size)
{
    //@ ghost written_at = pointer;
    transfer_count wrote = write(image, bytes, size);
    /*@ ghost
      if (wrote != -1)
        pointer = pointer + wrote;
      writes = writes + 1;
      written_size = size;
      written_count = wrote;
      if (size >= 1)
        written_byte = bytes[0];
    */
    return wrote;
}
