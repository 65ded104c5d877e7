// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// The host's sum of the first count bytes of the block, modulo 256, in C
// that is also C++: the compiler unrolls the loop and, where the processor
// has a vector unit, adds side by side.
static unsigned char sum_of(block_count count)
{
    unsigned char sum = 0;
    for (block_count i = 0; i < count; ++i)
        sum = (unsigned char)(sum + block[i]);
    return sum;
}
