/* Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
 * Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
 *
 * hello.S: about the smallest legacy PC option ROM there is.
 *
 * While the BIOS starts the machine (POST), it looks for option ROMs: images
 * that begin with the bytes 55h AAh, then the image's length in 512-byte
 * blocks. It adds up all the bytes of such an image, and only if they sum
 * to 0 modulo 256 does it call the ROM's initialisation entry, at offset 3,
 * as a far call in real mode. This ROM's entry writes one line to the
 * Bochs/QEMU debug console (I/O port 402h), where QEMU can put it in a file,
 * and returns.
 *
 * The checksum is left for quillfen: hello.ld pads the image with zeros to a
 * whole number of blocks, and quillfen rewrites the image's last byte so that
 * the sum is 0.
 */
        .code16

        .section .header, "ax"
        .byte   0x55, 0xaa              /* the option ROM signature */
        .byte   rom_blocks              /* the length in 512-byte blocks, from hello.ld */
        jmp     init                    /* offset 3: the initialisation entry */

        .text
/* Called by the BIOS with a far call; every register it uses is saved. */
init:
        pushw   %ax
        pushw   %dx
        pushw   %si
        movw    $message, %si           /* the line is in the ROM itself: CS-relative */
        movw    $0x402, %dx             /* the debug console port */
1:      movb    %cs:(%si), %al
        testb   %al, %al
        jz      2f
        outb    %al, %dx
        incw    %si
        jmp     1b
2:      popw    %si
        popw    %dx
        popw    %ax
        lret

        .section .rodata
message:
        .asciz  "Hello from the Quillfen example ROM\n"
