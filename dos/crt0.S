// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Entry from DOS: only what C++ cannot do. DOS starts the program with
// DS = ES = the program segment prefix, and SS:SP at the top of the stack in
// the data group, as the MZ header asks; CS:IP is here.

        .code16
        .section .start, "ax"
        .globl  _start
_start:
        // The CPU check, in 8086 instructions: FLAGS bits 12-15 cannot be
        // cleared on an 8086 or 8088, and cannot be set in real mode on an
        // 80286. Afterwards the flags are put back as they were. The program
        // is 32-bit code with 16-bit defaults.
        pushf
        pop     %ax
        mov     %ax, %cx
        and     $0x0f, %ah
        push    %ax
        popf
        pushf
        pop     %ax
        cmp     $0xf0, %ah
        jae     too_old
        or      $0xf0, %ah
        push    %ax
        popf
        pushf
        pop     %ax
        test    $0xf0, %ah
        jz      too_old
        push    %cx
        popf

        // ES = the data group; C++ addresses the stack through ESP.
        push    %ss
        pop     %es
        movzwl  %sp, %esp
        cld

        // DOS does not zero memory: clear .bss, which holds the stack's
        // neighbours and every static the tool expects to start at zero.
        mov     $__bss_start, %di
        mov     $__bss_size, %cx
        xor     %al, %al
        rep stosb

        // The command tail, from DS:0080h (the prefix) to the data group.
        mov     $0x80, %si
        mov     $command_tail, %di
        mov     $128, %cx
        rep movsb

        push    %es
        pop     %ds
        calll   dos_start
        mov     $0x4c, %ah              // end the process, status in AL
        int     $0x21

too_old:
        push    %ss
        pop     %ds
        mov     $old_processor, %dx
        mov     $0x09, %ah              // print the $-terminated line
        int     $0x21
        mov     $0x4c07, %ax            // and end with status 7
        int     $0x21

        .section .rodata
old_processor:
        .ascii  "Needs an 80386 or later.\r\n$"
