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
    // (image_is_file of seek_contract.h, of that file's size as DOS holds
    // it: under 2 GiB, though DOS on FAT32 holds files up to 4 GiB - 1,
    // since the runtime's lseek gives a position signed, in 32 bits).
    predicate image_named_at(integer name) = image_is_file(dos_named_size[name]);
*/

/*@ // An existing file opened, never created, in compatibility sharing
    // mode, its pointer at the first byte; or -1. The handle it gives is the
    // one INT 21h's contract follows, on the file the name names: for the
    // image's name, the image (system_follows); above 2, since the start
    // has filled handles 0 to 2 and DOS gives the lowest handle not in use.
    // DOS opened it with the access the flags ask, and was asked for one
    // open at most.
    requires in_use_to(2);
    requires 0 <= (flags & 3) <= 2;
    requires opens < 2147483647;
    requires image_named_at(offset_in_group(path));
    assigns opens, open_flags, pointer, SYSTEM_STATE;
    ensures opens == \old(opens) + 1 && open_flags == flags;
    ensures \result == -1 || 0 <= \result <= 0xffff;
    ensures \result >= 0 ==> pointer == 0 && system_follows(\result);
    ensures \result == -1 ==> pointer == \old(pointer);
    ensures \result >= 0 ==> dos.open_mode == (flags & 3);
    ensures dos.opens == \old(dos.opens) || dos.opens == (\old(dos.opens) + 1) % 4294967296;
*/
int open(const char *path, int flags);

#endif
