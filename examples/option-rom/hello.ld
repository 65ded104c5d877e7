/* Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
 * Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
 *
 * hello.ld: lays out hello.S as a raw option ROM image. Offset 0 is where the
 * BIOS puts the image's first byte (and the segment it calls it in), the
 * header comes first, and the image is padded with zeros to a whole number of
 * 512-byte blocks, with at least one byte to spare for the checksum.
 */
OUTPUT_FORMAT(binary)

SECTIONS
{
    .rom 0 : {
        *(.header)
        *(.text)
        *(.rodata)
        . += 1;                 /* the last byte: quillfen's to set */
        . = ALIGN(512);
    } = 0

    rom_blocks = SIZEOF(.rom) / 512;
    ASSERT(rom_blocks <= 255, "an option ROM holds at most 255 blocks")

    /* Anything not placed above would not be in the image. */
    /DISCARD/ : { *(*) }
}
