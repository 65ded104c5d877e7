// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// The contract of the call that moves the image's file pointer and asks
// where it is (lseek; _lseek on Windows; on DOS the runtime's, dos/lseek.cpp),
// written once, in what the tool's proof keeps of a run, with the image as
// the file system holds it and how the records stand to the system's state.
// Two proofs read it: the tool's (platform_contracts.c), which takes it for
// every build, and the DOS runtime's (dos/proofs/positions.c), which proves
// that the runtime's lseek, as INT 21h's contract and its own have it, meets
// it, and dos/proofs/transfers.c, which reads the tie for read and write. C
// that is also C++; it comes after the build's system_position and the SEEK_
// origins.
#ifndef QUILLFEN_SEEK_CONTRACT_H
#define QUILLFEN_SEEK_CONTRACT_H

// What the calls have done to the image's pointer, as the contracts keep it.
// Long long, since a ghost variable cannot be an integer.
//@ ghost long long pointer;          // the image's file pointer
//@ ghost int queries;                // position queries made, and what the
//@ ghost long long pointer_answer;   // system answered to the latest of the pointer,
//@ ghost long long length_answer;    // and of the length (-1: it failed)
//@ ghost int seeks;                  // seeks made
//@ ghost long long sought;           // what the latest answered

/*@ // The image as the file system holds it: its length and its bytes.
    axiomatic Image {
      logic integer image_length;
      logic unsigned char image_byte(integer offset);
    }
    // What the system will answer to the repair, fixed before the run and
    // known to nobody: whether a seek puts the pointer where it is asked to,
    // and whether a write writes every byte it is given. Where one does not,
    // it may answer anything a failed or short one may.
    axiomatic System {
      predicate seek_works;
      predicate write_works;
    }
*/

// The system's own state, which the calls may change (SYSTEM_STATE), and how
// the records above stand to it (system_follows). On DOS it is INT 21h's, as
// dos/int21.h's contract follows it, which comes first: the image's handle is
// the one that contract follows, above the standard handles 0 to 2 (which
// the start fills before the tool runs), the pointer above is its file
// pointer, and the image is its file (image_is_file, of the file's size).
// Elsewhere the proof follows nothing of the system's but the records.
#if defined(__MSDOS__)
/*@ // The image is the file of this size as DOS holds it: its length that
    // size, under 2 GiB (DOS gives a position in 32 bits, and lseek returns
    // it signed), and its bytes the file's; a seek and a write that work are
    // ones that DOS does. Of the file whose handle INT 21h's contract
    // follows (dos_file_size), and of the one an open of a name will follow
    // (dos_named_size, dos_open_contract.h).
    predicate image_is_file(integer size) =
      image_length == size && image_length <= 0x7fffffff &&
      (\forall integer i; 0 <= i < image_length ==> image_byte(i) == dos_byte(i)) &&
      (seek_works ==> dos_seeks_work) && (write_works ==> dos_writes_work);
*/
#define SYSTEM_STATE dos, sent_count
#define system_follows(image)                                                       \
    (2 < (image) <= 0xffff && (image) == dos_image && 0 <= pointer <= 0x7fffffff &&   \
     pointer == dos.pointer && image_is_file(dos_file_size))
// A buffer the system fills lies apart from the system's state.
#define system_apart(bytes, size) \
    \separated((bytes) + (0 .. (size) - 1), &dos, sent + (0 .. 0x3fffffff), &sent_count)
#else
#define SYSTEM_STATE pointer
#define system_follows(image) \true
#define system_apart(bytes, size) \true
#endif

/*@ // lseek (POSIX), _lseek (Windows), the runtime's lseek (DOS). The tool
    // makes two kinds of call: a seek from the start to an offset 0 and up,
    // and a query, an offset of 0 from the pointer or the end, which asks
    // where it is. Where the call fails, the pointer may be anywhere.
    requires origin == SEEK_SET && offset >= 0 ||
             offset == 0 && (origin == SEEK_CUR || origin == SEEK_END);
    requires queries < 2147483647 && seeks < 2147483647;
    requires system_follows(image);
    assigns pointer, seeks, sought, queries, pointer_answer, length_answer, SYSTEM_STATE;
    ensures system_follows(image);
    ensures \result != -1 ==> pointer == \result;
    behavior query:
      assumes offset == 0 && (origin == SEEK_CUR || origin == SEEK_END);
      ensures queries == \old(queries) + 1 && seeks == \old(seeks) && sought == \old(sought);
      ensures origin == SEEK_CUR ==> pointer_answer == \result &&
              (\result == -1 || \result == \old(pointer)) && length_answer == \old(length_answer);
      ensures origin == SEEK_END ==> length_answer == \result &&
              (\result == -1 || \result == image_length) && pointer_answer == \old(pointer_answer);
    behavior seek:
      assumes origin == SEEK_SET;
      ensures seeks == \old(seeks) + 1 && sought == \result && queries == \old(queries) &&
              pointer_answer == \old(pointer_answer) && length_answer == \old(length_answer);
      ensures seek_works ==> \result == offset;
    complete behaviors;
    disjoint behaviors;
*/
system_position lseek(int image, system_position offset, int origin);

#endif
