// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// The two functions GCC may call on its own to fill or copy memory. The
// toolchain keeps GCC from turning these very loops into calls to themselves.
// In C that is also C++: Frama-C proves them against their contracts.

#ifdef __cplusplus
extern "C" {
#endif

// The memory they fill or copy: bytes, which the proof reads as such (its
// memory model takes a void pointer for a char one, and a cast from that to
// unsigned char for one it cannot follow).
#ifdef __FRAMAC__
typedef unsigned char memory;
#else
typedef void memory;
#endif

/*@ requires \valid((unsigned char *)destination + (0 .. count - 1));
    assigns ((unsigned char *)destination)[0 .. count - 1];
    assigns \result \from destination;
    ensures \forall integer i; 0 <= i < count ==>
      ((unsigned char *)destination)[i] == (unsigned char)value;
    ensures \result == destination; */
memory *memset(memory *destination, int value, __SIZE_TYPE__ count)
{
    unsigned char *to = (unsigned char *)destination;
    /*@ loop invariant 0 <= count <= \at(count, Pre);
        loop invariant to == (unsigned char *)destination + (\at(count, Pre) - count);
        loop invariant \forall integer i; 0 <= i < \at(count, Pre) - count ==>
          ((unsigned char *)destination)[i] == (unsigned char)value;
        loop assigns count, to, ((unsigned char *)destination)[0 .. \at(count, Pre) - 1];
        loop variant count; */
    for (; count != 0; --count)
        *to++ = (unsigned char)value;
    return destination;
}

/*@ requires \valid((unsigned char *)destination + (0 .. count - 1));
    requires \valid_read((const unsigned char *)source + (0 .. count - 1));
    requires \separated((unsigned char *)destination + (0 .. count - 1),
                        (const unsigned char *)source + (0 .. count - 1));
    assigns ((unsigned char *)destination)[0 .. count - 1]
      \from ((const unsigned char *)source)[0 .. count - 1];
    assigns \result \from destination;
    ensures \forall integer i; 0 <= i < count ==>
      ((unsigned char *)destination)[i] == \old(((const unsigned char *)source)[i]);
    ensures \result == destination; */
memory *memcpy(memory *destination, const memory *source, __SIZE_TYPE__ count)
{
    unsigned char *to = (unsigned char *)destination;
    const unsigned char *from = (const unsigned char *)source;
    /*@ loop invariant 0 <= count <= \at(count, Pre);
        loop invariant to == (unsigned char *)destination + (\at(count, Pre) - count);
        loop invariant from == (const unsigned char *)source + (\at(count, Pre) - count);
        loop invariant \forall integer i; 0 <= i < \at(count, Pre) - count ==>
          ((unsigned char *)destination)[i] == ((const unsigned char *)source)[i];
        loop assigns count, to, from, ((unsigned char *)destination)[0 .. \at(count, Pre) - 1];
        loop variant count; */
    for (; count != 0; --count)
        *to++ = *from++;
    return destination;
}

#ifdef __cplusplus
}
#endif
