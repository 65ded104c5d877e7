// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// The contracts of the calls that read the image and write its repair (read
// and write; _read and _write on Windows; on DOS the runtime's, dos/read.cpp
// and dos/write.cpp), written once, in what the tool's proof keeps of a run.
// Two proofs read it: the tool's (platform_contracts.c), which takes them for
// every build, and the DOS runtime's (dos/proofs/transfers.c), which proves
// that the runtime's read and write, as INT 21h's contract and their own
// have them, meet them. C that is also C++; it comes after seek_contract.h
// and the build's transfer_count and transfer_size.
#ifndef QUILLFEN_TRANSFER_CONTRACT_H
#define QUILLFEN_TRANSFER_CONTRACT_H

/*@ // The sum of the first count bytes, modulo 256, added a byte at a time.
    logic unsigned char sum_of_bytes{L}(unsigned char *bytes, integer count) =
      count <= 0 ? (unsigned char)0 :
                   (unsigned char)(sum_of_bytes(bytes, count - 1) + bytes[count - 1]);
*/

// What the calls have done to the image, as the contracts below keep it.
// Long long, since a ghost variable cannot be an integer: a run of 2^63
// bytes is outside what is proved, and so a run of reads ends.
//@ ghost long long bytes_read;       // the bytes the reads returned, counted,
//@ ghost unsigned char read_sum;     // summed modulo 256,
//@ ghost unsigned char last_read;    // and the latest of them
//@ ghost int in_order;               // each read returned the image's bytes at the pointer
//@ ghost int read_end;               // 0 while every read returned bytes; 1 after one
                                      // returned 0 (the end), -1 after one failed
//@ ghost int writes;                 // writes made; of the latest:
//@ ghost long long written_at;       // the pointer where it began,
//@ ghost long long written_size;     // the count it was given,
//@ ghost long long written_count;    // the count it returned,
//@ ghost unsigned char written_byte; // and its first byte

/*@ // read (POSIX), _read (Windows), the runtime's read (DOS). Where it
    // fails, the pointer may be anywhere. Once a read has returned 0 or -1,
    // none follows: the tool takes that answer as the reads' end. Each read
    // asks for one disk sector, 512 bytes, whatever the build's block is.
    // The reads so far returned no more bytes than the pointer has passed
    // (the tool reads from the first byte): where a position is bounded, as
    // on DOS, so is their count.
    requires size == 512;
    requires 0 <= bytes_read <= pointer;
    requires \valid(buffer + (0 .. size - 1)) && system_apart(buffer, size);
    requires read_end == 0;
    requires system_follows(image);
    assigns buffer[0 .. size - 1], pointer, bytes_read, read_sum, last_read, in_order, read_end,
            SYSTEM_STATE;
    ensures system_follows(image);
    ensures -1 <= \result <= size;
    ensures \result >= 0 ==> pointer == \old(pointer) + \result;
    ensures bytes_read == \old(bytes_read) + (\result > 0 ? \result : 0);
    ensures read_end == (\result > 0 ? 0 : \result == 0 ? 1 : -1);
    ensures \result > 0 ==> last_read == buffer[\result - 1] &&
            read_sum == (unsigned char)(\old(read_sum) + sum_of_bytes(buffer, \result));
    ensures \result <= 0 ==> read_sum == \old(read_sum) && last_read == \old(last_read);
    ensures in_order <==> \old(in_order) && \result >= 0 &&
            \forall integer i; 0 <= i < \result ==> buffer[i] == image_byte(\old(pointer) + i);
*/
transfer_count read(int image, unsigned char *buffer, transfer_size size);

/*@ // write (POSIX), _write (Windows), the runtime's write (DOS). The tool
    // writes one byte; a write is given at most a block, 512 bytes.
    requires size <= 512 && writes < 2147483647;
    requires \valid_read(bytes + (0 .. size - 1));
    requires system_follows(image);
    assigns pointer, writes, written_at, written_size, written_count, written_byte, SYSTEM_STATE;
    ensures -1 <= \result <= size;
    ensures write_works ==> \result == size;
    ensures \result >= 0 ==> pointer == \old(pointer) + \result;
    ensures writes == \old(writes) + 1;
    ensures written_at == \old(pointer) && written_size == size && written_count == \result;
    ensures size >= 1 ==> written_byte == bytes[0];
*/
transfer_count write(int image, const unsigned char *bytes, transfer_size size);

#endif
