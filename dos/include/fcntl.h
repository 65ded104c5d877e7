// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Opening files through DOS.
#ifndef QUILLFEN_DOS_FCNTL_H
#define QUILLFEN_DOS_FCNTL_H

#define O_RDONLY 0 // the DOS access codes
#define O_WRONLY 1
#define O_RDWR 2
#define O_BINARY 0x8000 // every file is binary here: bytes pass as stored

#ifdef __cplusplus
extern "C" {
#endif
// Opens an existing file, never creating it, in compatibility sharing mode,
// with the access the flags ask (O_RDONLY, O_WRONLY or O_RDWR). -1 for a file
// whose attributes say read-only where the access writes, without asking DOS
// to open it; else DOS is asked to open it once, by the long-name open exactly
// where DOS has long names, and -1 exactly where DOS failed that open. The
// handle is one that was not in use, on the file the name names, its pointer
// at the first byte: the one INT 21h's contract follows from then.
/*@ requires 0 <= (flags & 3) <= 2;
    assigns dos, sent_count;
    ensures \result == -1 || 0 <= \result <= 0xffff;
    ensures \forall integer h; 0 <= h <= 0xffff ==> \old(dos.in_use[h]) ==> dos.in_use[h];
    ensures sent_count == \old(sent_count);
    ensures \result != -1 ==> dos_image == \result && dos.pointer == 0 &&
      dos_file_size == dos_named_size[offset_in_group(path)];
    ensures \result == -1 ==> dos_image == \old(dos_image) && dos.pointer == \old(dos.pointer) &&
      dos_file_size == \old(dos_file_size);
    ensures \result != -1 ==> \let handle = \result; !\old(dos.in_use[handle]) && dos.in_use[handle];
    ensures \result != -1 ==>
      dos.open_mode == (flags & 3) && dos.open_name == offset_in_group(path);
    ensures (flags & 3) != O_RDONLY && dos_attributes_known(offset_in_group(path)) &&
            dos_read_only(offset_in_group(path)) ==> \result == -1 && dos.opens == \old(dos.opens);
    ensures !((flags & 3) != O_RDONLY && dos_attributes_known(offset_in_group(path)) &&
              dos_read_only(offset_in_group(path))) ==>
            dos.opens == (\old(dos.opens) + 1) % 4294967296 && (\result == -1 <==> dos.open_failed);
    ensures dos.opens != \old(dos.opens) ==> (dos.open_long <==> dos_long_names); */
int open(const char *path, int flags);
#ifdef __cplusplus
}
#endif

#endif
