// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Compatibility sharing mode; a long file name where the DOS offers them; a
// file with the read-only attribute refused (the runtime's open). Only a
// file is an image: a device (NUL, CON, a port, CLOCK$) has no end to check
// the reads against, and CON would wait for the keyboard. Where DOS fails
// the question (dos.carry, of the latest call), the runtime's isatty counts
// the handle as a file.
/*@ requires at_start && names_image((char *)path);
    assigns opens, open_flags, pointer, SYSTEM_STATE;
    behavior as_asked:
      ensures opens == 1 && open_as_asked;
    behavior opened:
      ensures \result != -1 ==> pointer == 0 && 0 <= \result <= 0xffff && system_follows(\result);
    behavior refusals:
      ensures \result != -1 ==> !dos_device(\result) || dos.carry;
*/
static int open_image(const char *path)
{
    int image = open(path, O_RDWR | O_BINARY);
    return image != -1 && isatty(image) ? -1 : image;
}
static file_position query_position(int image, int origin) { return lseek(image, 0, origin); }
