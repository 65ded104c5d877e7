// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// What Frama-C reads in place of quillfen.cpp, whose platform part is C++ and
// assembly: its types and its block, the calls that check_and_repair.c makes
// of the platform as contracts, and then check_and_repair.c itself, which WP
// proves against them. These contracts are what the proof assumes of a system,
// and the only place it does, with lseek's in seek_contract.h and read's and
// write's in transfer_contract.h; on DOS, lseek's, read's, write's and
// isatty's are the runtime's, which its proof proves against INT 21h's
// contract. They let every call answer what a real system may: a read any
// count from 0 to its size, or a failure, at any point; a position query a
// failure, or an answer that the other query contradicts; a seek or a write a
// failure, or a short count. What a system does whatever it answers is all
// they take on trust: a read that returns n bytes has put them in the buffer
// and moved the pointer on by n; a query that answers tells the truth; a seek
// that answers has put the pointer where it says; a write writes at the
// pointer.
//
// The build is chosen as in quillfen.cpp, by _WIN32, __MSDOS__ or neither
// (POSIX); Frama-C's machdep gives it the sizes of int and long, and the
// build's types are its own, from build_types.h.

#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2

#if defined(_WIN32)
typedef int transfer_count;         // what _read and _write return
typedef unsigned int transfer_size;
typedef long system_position;       // what _lseek takes and returns
#define POSITION_MOST 0x7fffffff
#elif defined(__MSDOS__)
typedef int transfer_count;         // what dos/read.cpp and dos/write.cpp return
typedef unsigned int transfer_size;
typedef long system_position;       // what dos/lseek.cpp takes and returns
#define POSITION_MOST 0x7fffffff
#else
// off_t as every POSIX build has it (_FILE_OFFSET_BITS=64): 64 bits on
// every machine; Frama-C's own headers would give it a long's size.
typedef long long off_t;
#define __off_t_defined
typedef long transfer_count;         // ssize_t
typedef unsigned long transfer_size; // size_t
typedef off_t system_position;
#define POSITION_MOST 0x7fffffffffffffff
#endif

// The build's own types and block, as quillfen.cpp is compiled with them.
#include "build_types.h"

// On DOS, INT 21h's contract, whose state the calls change.
#if defined(__MSDOS__)
#include "../dos/int21.h"
#endif
// The pointer, the queries and the seeks, how they stand to the system's
// state, and lseek's contract; the reads' and the writes' records, and read's
// and write's contracts: each written once in a header, which the DOS
// runtime's proof of its calls reads as well.
#include "seek_contract.h"
#include "transfer_contract.h"

/*@ // A position passes between the system's type and the build's in the
    // position queries (quillfen.cpp's query_position gives what lseek
    // answers, or on Windows what _lseeki64 answers up to 2^31 - 1) and the
    // seek: the build's type holds every one the system's can.
    lemma positions_held: \forall system_position p; (file_position)p == p;
*/

/*@ // The sum of the image's first count bytes (seek_contract.h's
    // image_byte), modulo 256.
    logic unsigned char image_sum(integer count) =
      count <= 0 ? (unsigned char)0 :
                   (unsigned char)(image_sum(count - 1) + image_byte(count - 1));

    // C's conversion to unsigned char, for the values the tool converts (a
    // sum of two bytes, or the difference of two). WP's provers know it only
    // for a value that needs no conversion; these are proved from WP's own
    // model of it, value by value (its Range tactic, -wp-auto wp:range), and
    // then taken by every goal that follows.
    lemma to_byte_above: \forall integer x; 256 <= x < 512 ==> (unsigned char)x == x - 256;
    lemma to_byte_below: \forall integer x; -256 <= x < 0 ==> (unsigned char)x == x + 256;
*/

// What the other calls have done, as the contracts below keep it (the
// reads' and the writes' records are transfer_contract.h's).
//@ ghost int lines;                  // lines printed,
//@ ghost int said[4];                // and which, in order (the codes below)
//@ ghost int opens;                  // opens of the image's name, and of the latest:
//@ ghost int open_flags;             // its flags
//@ ghost int output_closed;          // standard output (descriptor 1) closed

/*@ // As the open leaves the image: the pointer at its first byte, and
    // nothing read, asked, sought or written yet.
    predicate just_opened = pointer == 0 && bytes_read == 0 && read_sum == 0 && in_order &&
                            read_end == 0 && queries == 0 && seeks == 0 && writes == 0;

    // A query answered: the system gave a position, and the build's type
    // holds it (on Windows, 2^31 - 1 at most, what _lseek can reach).
    logic integer most_position = POSITION_MOST;
    predicate pointer_told = pointer_answer != -1 && pointer_answer <= most_position;
    predicate length_told = length_answer != -1 && length_answer <= most_position;

    // The tool's lines, told apart by the characters where they differ;
    // their text, character for character, is the tests' to check.
    logic integer banner = 1;
    logic integer no_name = 2;
    logic integer cannot_open = 3;
    logic integer cannot_read = 4;
    logic integer empty_file = 5;
    logic integer already_correct = 6;
    logic integer was_wrong = 7;
    logic integer cannot_write = 8;
    logic integer line_of{L}(char *line) =
      line[0] == 'Q' ? banner :
      line[0] == 'N' ? no_name :
      line[0] == 'C' ? (line[6] == 'o' ? cannot_open : line[6] == 'r' ? cannot_read : cannot_write) :
      line[4] == 'f' ? empty_file :
      line[13] == 'i' ? already_correct : was_wrong;
*/

// The image's sum across a block of its bytes: a byte at a time, as WP
// does no induction of its own.
/*@ ghost
  /@ requires 0 <= count <= sizeof(block) && at >= 0;
     requires \forall integer i; 0 <= i < count ==> block[i] == image_byte(at + i);
     assigns \nothing;
     ensures image_sum(at + count) ==
             (unsigned char)(image_sum(at) + sum_of_bytes(&block[0], count));
  @/
  void image_sum_across(long long at, int count)
  {
    /@ loop invariant counted: 0 <= i <= count;
       loop invariant sum: image_sum(at + i) ==
                           (unsigned char)(image_sum(at) + sum_of_bytes(&block[0], i));
       loop assigns i;
       loop variant count - i;
    @/
    for (int i = 0; i < count; i++)
      ;
  }
*/

/*@ // Each build's query_position (open_posix.c, open_windows.c,
    // open_dos.c): the pointer (SEEK_CUR) or the image's length (SEEK_END)
    // where the system told it and the build's type holds it, else -1.
    // Either may move the pointer.
    requires origin == SEEK_CUR || origin == SEEK_END;
    requires queries < 2147483647 && seeks < 2147483647;
    requires system_follows(image);
    assigns pointer, queries, pointer_answer, length_answer, seeks, sought, SYSTEM_STATE;
    ensures system_follows(image);
    ensures queries == \old(queries) + 1 && seeks == \old(seeks) && sought == \old(sought);
    ensures origin == SEEK_CUR ==> (\result == -1 || \result == \old(pointer)) &&
            (pointer_told <==> \result != -1) && length_answer == \old(length_answer);
    ensures origin == SEEK_END ==> (\result == -1 || \result == image_length) &&
            (length_told <==> \result != -1) && pointer_answer == \old(pointer_answer);
*/
static file_position query_position(int image, int origin);

/*@ // Standard output: it keeps which line was printed, and changes
    // nothing else that the contracts keep. Every line is one of the tool's.
    requires 0 <= lines < 4 && \valid_read(line + (0 .. 13));
    assigns lines, said[lines];
    ensures lines == \old(lines) + 1 && said[\old(lines)] == line_of(line);
*/
int printf(const char *line);

/*@ // Each build's sum of the block, which WP proves against this: the
    // host's (portable_sum.c), Windows' a word at a time (windows_sum.c), and
    // DOS's assembly in its model (dos_sum.c).
    requires count <= sizeof(block);
    assigns \nothing;
    ensures \result == sum_of_bytes(&block[0], count);
*/
static unsigned char sum_of(block_count count);
#if defined(_WIN32)
#include "windows_sum.c"
#elif defined(__MSDOS__)
#include "dos_sum.c"
#else
#include "portable_sum.c"
#endif

// The banner's version is the build's; the proof tells the banner by its
// first character.
#define QUILLFEN_VERSION "0"
#include "open_contracts.c"

#include "check_and_repair.c"
#include "main.c"
