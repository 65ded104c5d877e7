// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// The host's sum of the first count bytes of the block, modulo 256, in C
// that is also C++, so that Frama-C's WP proves it against its contract in
// platform_contracts.c: the compiler unrolls the loop and, where the
// processor has a vector unit, adds side by side.
static unsigned char sum_of(block_count count)
{
    unsigned char sum = 0;
    /*@ loop invariant counted: 0 <= i <= count;
        loop invariant sum: sum == sum_of_bytes(&block[0], i);
        loop assigns i, sum;
        loop variant count - i;
    */
    for (block_count i = 0; i < count; ++i)
        sum = (unsigned char)(sum + block[i]);
    return sum;
}
