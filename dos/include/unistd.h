// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Reading, writing and positioning DOS file handles; each returns -1 when
// DOS reports an error.
#ifndef QUILLFEN_DOS_UNISTD_H
#define QUILLFEN_DOS_UNISTD_H

#define SEEK_SET 0 // the DOS origins of function 42h
#define SEEK_CUR 1
#define SEEK_END 2

// What a read fills and a write takes: for the proof, bytes as the tool's
// block, and what int21.h's dos_char is (characters, or the tool's bytes),
// since its memory model takes a void pointer for a char one, and a cast
// from that to unsigned char for one it cannot follow.
#ifdef __FRAMAC__
#include "../int21.h"
typedef unsigned char read_buffer;
typedef dos_char write_buffer;
#else
typedef void read_buffer;
typedef void write_buffer;
#endif

#ifdef __cplusplus
extern "C" {
#endif
// At most count bytes (count is 16 bits, as DOS's CX) from the handle into
// buffer, and nothing else written; -1 when DOS reports an error. From the
// image, its bytes at its pointer, count of them up to its end and none past
// it; the image's pointer moves past what was read, another handle's leaves
// it.
/*@ requires 0 <= handle <= 0xffff && count <= 0xffff;
    requires \valid(buffer + (0 .. count - 1));
    requires \separated(buffer + (0 .. count - 1), &dos, sent + (0 .. 0x3fffffff), &sent_count);
    assigns buffer[0 .. count - 1], dos, sent_count;
    ensures \result == -1 || 0 <= \result <= count;
    ensures \result == -1 <==> dos.carry;
    ensures \forall integer h; 0 <= h <= 0xffff ==> \old(dos.in_use[h]) ==> dos.in_use[h];
    ensures sent_count == \old(sent_count);
    ensures dos_image == \old(dos_image) && dos_file_size == \old(dos_file_size);
    ensures handle == dos_image && \result != -1 ==>
      \result == \min(count, \max(0, dos_file_size - \old(dos.pointer)));
    ensures handle == dos_image && \result != -1 ==>
      dos.pointer == moved(\old(dos.pointer), \result) &&
      \old(dos.pointer) + \result <= \max(\old(dos.pointer), dos_file_size) &&
      \forall integer i; 0 <= i < \result ==>
        buffer[i] == dos_byte(\old(dos.pointer) + i);
    ensures handle != dos_image || \result == -1 ==> dos.pointer == \old(dos.pointer); */
int read(int handle, read_buffer *buffer, unsigned count);
// At most count bytes from buffer to the handle, or -1 when DOS reports an
// error; 0 for a count of 0, which DOS never sees; all of them to the image
// where DOS writes what it is given. What is written to handle 1 is recorded
// in sent, in order. The image's pointer moves past what was written, another
// handle's leaves it; the image's file grows where the write passes its end.
/*@ requires 0 <= handle <= 0xffff && count <= 0xffff;
    requires \valid_read(buffer + (0 .. count - 1));
    requires handle == 1 ==> sent_count + count <= 0x3fffffff &&
      \separated(buffer + (0 .. count - 1), sent + (0 .. 0x3fffffff), &sent_count);
    assigns dos, sent[sent_count .. sent_count + (handle == 1 ? count : 0) - 1], sent_count;
    ensures \result == -1 || 0 <= \result <= count;
    ensures count != 0 ==> (\result == -1 <==> dos.carry);
    ensures \forall integer h; 0 <= h <= 0xffff ==> \old(dos.in_use[h]) ==> dos.in_use[h];
    ensures count == 0 ==> \result == 0 && dos.pointer == \old(dos.pointer);
    ensures handle == 1 ==> sent_count == \old(sent_count) + count &&
      \forall integer i; 0 <= i < count ==>
        sent[\old(sent_count) + i] == \old(buffer[i]);
    ensures handle != 1 ==> sent_count == \old(sent_count);
    ensures dos_image == \old(dos_image);
    ensures handle != dos_image || \result <= 0 ==> dos_file_size == \old(dos_file_size);
    ensures handle == dos_image && \result > 0 ==>
      dos_file_size == \max(\old(dos_file_size), \old(dos.pointer) + \result);
    ensures handle == dos_image && \result != -1 ==>
      dos.pointer == moved(\old(dos.pointer), \result);
    ensures handle == dos_image && dos_writes_work ==> \result == count;
    ensures handle != dos_image || \result == -1 ==> dos.pointer == \old(dos.pointer); */
int write(int handle, const write_buffer *buffer, unsigned count);
// The new position, or -1; the offset passes in full, as 32 bits. The
// proof takes the offsets the tool passes, 0 and up.
/*@ requires 0 <= handle <= 0xffff && 0 <= origin <= 2 && 0 <= offset;
    assigns dos, sent_count;
    ensures dos.carry ==> \result == -1;
    ensures handle == dos_image && dos_seeks_work ==> !dos.carry;
    ensures \forall integer h; 0 <= h <= 0xffff ==> \old(dos.in_use[h]) ==> dos.in_use[h];
    ensures sent_count == \old(sent_count);
    ensures dos_image == \old(dos_image) && dos_file_size == \old(dos_file_size);
    ensures handle == dos_image && !dos.carry ==> dos.pointer == moved(
      origin == SEEK_SET ? 0 : origin == SEEK_CUR ? \old(dos.pointer) : dos_file_size, offset);
    ensures handle == dos_image && !dos.carry ==>
      \result == (dos.pointer <= 0x7fffffff ? dos.pointer : dos.pointer - 4294967296);
    ensures handle != dos_image || dos.carry ==> dos.pointer == \old(dos.pointer); */
long lseek(int handle, long offset, int origin);
#ifdef __cplusplus
}
#endif

#include "isatty.h"

#endif
