/* Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
 * Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
 *
 * The DOS executable in the small memory model: an MZ header of two
 * paragraphs, one code segment (CS, offsets from 0), then one data group
 * (DS = ES = SS) holding .rodata, .data, .bss and the stack. The data group
 * starts on the paragraph in which the code ends, so that its first bytes
 * follow the code's last ones in the file with no padding between.
 * Neither segment's address is fixed in the file, so nothing needs
 * relocating: DOS adds the load segment to CS and SS itself, and the start-up
 * takes DS and ES from SS.
 */
OUTPUT_FORMAT(binary)
ENTRY(_start)

HEADER_SIZE = 32;        /* two paragraphs: the 28 bytes of fields, padded */
STACK_SIZE = 2048;

SECTIONS
{
    .header 0 : AT(0)
    {
        SHORT(0x5a4d)                     /* e_magic: "MZ" */
        SHORT(__file_size % 512)          /* e_cblp: bytes in the last 512-byte page, 0 if full */
        SHORT((__file_size + 511) / 512)  /* e_cp: 512-byte pages in the file, the last counted */
        SHORT(0)                          /* e_crlc: relocations, none */
        SHORT(HEADER_SIZE / 16)           /* e_cparhdr: header size in paragraphs */
        SHORT(__memory_paragraphs)        /* e_minalloc: paragraphs for .bss and the stack */
        SHORT(__memory_paragraphs)        /* e_maxalloc: the same, so no more is taken */
        SHORT(__data_paragraph)           /* e_ss: the data group, from the load segment */
        SHORT(__stack_top)                /* e_sp: the top of the stack */
        SHORT(0)                          /* e_csum: not checked by DOS */
        SHORT(_start)                     /* e_ip: the entry */
        SHORT(0)                          /* e_cs: the code segment is the load segment */
        SHORT(28)                         /* e_lfarlc: where the (empty) relocation table starts */
        SHORT(0)                          /* e_ovno: the main program, no overlay */
        LONG(0)                           /* padding to HEADER_SIZE */
    }

    /* The code segment: the load image starts here, on a paragraph. */
    .text 0 : AT(HEADER_SIZE)
    {
        *(.start)
        *(.text .text.*)
    }
    __code_size = SIZEOF(.text);
    __data_paragraph = __code_size / 16;

    /* What the file holds of the data group, right after the code. */
    .data (__code_size % 16) : AT(HEADER_SIZE + __code_size)
    {
        *(.rodata .rodata.*)
        *(.data .data.*)
    }
    __file_size = HEADER_SIZE + __code_size + SIZEOF(.data);
    /* DOS rounds the load image up to a paragraph; memory beyond it follows. */
    __image_end = ALIGN(ADDR(.data) + SIZEOF(.data), 16);

    /* The rest of the data group, zeroed by the start-up, then the stack. */
    .bss (NOLOAD) :
    {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
        . = ALIGN(16);
        . += STACK_SIZE;
        __stack_top = .;
    }
    __bss_size = __bss_end - __bss_start;
    __memory_paragraphs = (__stack_top - __image_end + 15) / 16;

    /* The stack the program is promised: what lies between the end of .bss
     * and the top of the stack, measured, whatever STACK_SIZE says. */
    ASSERT(__stack_top - __bss_end >= 2048, "the stack is under 2,048 bytes")
    ASSERT(__code_size <= 0x10000, "the code segment is over 64 KiB")
    ASSERT(__stack_top < 0x10000, "the data group is over 64 KiB")

    /* Anything not placed above breaks the link instead of the program. */
    /DISCARD/ : { *(*) }
}
