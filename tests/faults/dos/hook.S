// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// An INT 21h handler that fails one kind of call on one file, the image: the
// file whose handle the latest successful open (3Dh, 716Ch) returned. Every
// other call goes on to the DOS handler it replaced. It runs on the stack and
// with the registers of whichever program called DOS, so all its state is
// here in the code segment, reached through CS.

        .code16
        .text

// void hook_install(const hook_spec *spec): copies the spec (EAX, an offset
// in DS) into the code segment, then puts the handler in the INT 21h vector.
        .globl  hook_install
hook_install:
        push    %ebx
        push    %esi
        push    %edi
        push    %es
        mov     %ax, %si
        push    %cs
        pop     %es
        mov     $spec, %di
        mov     $spec_end - spec, %cx
        cld
        rep movsb
        mov     $0x3521, %ax            // get the vector: ES:BX
        int     $0x21
        mov     %bx, %cs:old_vector
        mov     %es, %cs:old_vector + 2
        push    %ds
        push    %cs
        pop     %ds
        mov     $handler, %dx
        mov     $0x2521, %ax            // set the vector: DS:DX
        int     $0x21
        pop     %ds
        pop     %es
        pop     %edi
        pop     %esi
        pop     %ebx
        retl

// void hook_remove(): puts the DOS handler back.
        .globl  hook_remove
hook_remove:
        push    %ds
        lds     %cs:old_vector, %dx
        mov     $0x2521, %ax
        int     $0x21
        pop     %ds
        retl

// unsigned hook_made(): how many calls the handler made fail or come back short.
        .globl  hook_made
hook_made:
        movzwl  %cs:made, %eax
        retl

handler:
        cmp     $0x3d, %ah
        je      open
        cmp     $0x716c, %ax
        je      open
        cmp     %cs:function, %ah
        jne     pass
        cmp     %cs:image, %bx
        jne     pass
        cmp     $0x42, %ah
        jne     counted
        cmp     %cs:origin, %al
        jne     pass
counted:
        incw    %cs:seen
        cmpw    $0, %cs:nth
        je      apply
        push    %ax
        mov     %cs:seen, %ax
        cmp     %cs:nth, %ax
        pop     %ax
        jne     pass
apply:
        incw    %cs:made
        cmpb    $'F', %cs:effect
        je      fail
        cmpb    $'Z', %cs:effect
        je      zero
        // 'L': DOS is asked for at most value bytes; a call that asks no
        // more than that is not one the handler changed.
        cmp     %cs:value, %cx
        ja      1f
        decw    %cs:made
        jmp     pass
1:      mov     %cs:value, %cx
pass:
        ljmp    *%cs:old_vector

fail:                                   // carry set, AX = the DOS error code
        mov     %cs:value, %ax
        stc
        jmp     done
zero:                                   // nothing done, no error: AX = 0
        xor     %ax, %ax
        jmp     done

open:                                   // DOS opens; a handle it gives is the image's
        pushf
        lcall   *%cs:old_vector
        jc      done
        cmp     $0x7100, %ax            // 716Ch where DOS has no long names
        je      1f
        mov     %ax, %cs:image
1:      clc

// Back to the caller with the carry flag as it stands now, in the FLAGS
// that INT pushed: [BP+6] once BP is pushed.
done:
        push    %bp
        mov     %sp, %bp
        jc      1f
        andb    $0xfe, 6(%bp)
        pop     %bp
        iret
1:      orb     $1, 6(%bp)
        pop     %bp
        iret

// The state: the replaced vector, the image's handle, and the spec
// (struct hook_spec in faults.cpp), in its order.
old_vector:
        .long   0
image:
        .word   0xffff
seen:
        .word   0
made:
        .word   0
spec:
function:
        .byte   0
origin:
        .byte   0
nth:
        .word   0
effect:
        .byte   0
        .byte   0
value:
        .word   0
spec_end:
