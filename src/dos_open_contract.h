// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// The contract of the DOS runtime's open (dos/open.cpp) as the tool's proof
// takes it, in what that proof keeps of a run, written once. Two proofs read
// it: the tool's on DOS (open_contracts.c), which takes it for open_dos.c's
// open of the image, and the DOS runtime's (dos/proofs/opens.c), which proves
// that the runtime's open, on the contract dos/include/fcntl.h gives it and
// INT 21h's, meets it. C that is also C++; it comes after INT 21h's contract
// (dos/int21.h), seek_contract.h and the tool's records of the opens (opens,
// open_flags).
#ifndef QUILLFEN_DOS_OPEN_CONTRACT_H
#define QUILLFEN_DOS_OPEN_CONTRACT_H

/*@ // What the tool takes of the name it opens on DOS, its one assumption of
    // the open: the file that the name at this offset names is the image
    // (its size, as DOS holds it, the image's length, and its bytes the
    // image's), under 2 GiB (DOS on FAT32 holds files up to 4 GiB - 1, but
    // the runtime's lseek gives a position signed, in 32 bits); and a seek
    // and a write that work are ones that DOS does (seek_contract.h).
    predicate image_named_at(integer name) =
      image_length == dos_named_size[name] && image_length <= 0x7fffffff &&
      (\forall integer i; 0 <= i < image_length ==> image_byte(i) == dos_byte(i)) &&
      (seek_works ==> dos_seeks_work) && (write_works ==> dos_writes_work);
*/

/*@ // An existing file opened, never created, in compatibility sharing
    // mode, its pointer at the first byte; or -1. The handle it gives is the
    // one INT 21h's contract follows, on the file the name names: for the
    // image's name, the image (system_follows); above 2, since the start
    // has filled handles 0 to 2 and DOS gives the lowest handle not in use.
    requires in_use_to(2);
    requires 0 <= (flags & 3) <= 2;
    requires opens < 2147483647;
    requires image_named_at(offset_in_group(path));
    assigns opens, open_flags, pointer, SYSTEM_STATE;
    ensures opens == \old(opens) + 1 && open_flags == flags;
    ensures \result == -1 || 0 <= \result <= 0xffff;
    ensures \result >= 0 ==> pointer == 0 && system_follows(\result);
    ensures \result == -1 ==> pointer == \old(pointer);
*/
int open(const char *path, int flags);

#endif
