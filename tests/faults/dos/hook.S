// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// An INT 21h handler that logs the calls on one file, the image: the file
// whose handle the latest successful open (3Dh, 6Ch, 716Ch) returned, with
// every open and create; and that fails one kind of call on it, or holds
// one logged call. Every other call goes on to the DOS handler it replaced.
// It runs on the stack and with the registers of whichever program called
// DOS, so all its state is here in the code segment, reached through CS;
// the log and the hold marker's name are in the data group of the program
// that installed it.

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
        mov     %ds, %cs:data_group
        mov     %cs:log, %ax
        mov     %ax, %cs:log_next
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

// unsigned hook_made(): how many calls the handler made fail, come back
// short or hold.
        .globl  hook_made
hook_made:
        movzwl  %cs:made, %eax
        retl

// unsigned hook_log_end(): where in the data group the next logged call
// would go.
        .globl  hook_log_end
hook_log_end:
        movzwl  %cs:log_next, %eax
        retl

handler:
        cmp     $0x716c, %ax
        je      logged
        cmp     $0x3c, %ah
        je      logged
        cmp     $0x3d, %ah
        je      logged
        cmp     $0x5a, %ah
        je      logged
        cmp     $0x5b, %ah
        je      logged
        cmp     $0x6c, %ah
        je      logged
        cmp     %cs:image, %bx
        jne     pass
        push    %si
        mov     $handle_functions, %si
1:      cmpb    $0, %cs:(%si)
        je      2f
        cmp     %cs:(%si), %ah
        je      3f
        inc     %si
        jmp     1b
2:      pop     %si
pass:
        ljmp    *%cs:old_vector
3:      pop     %si

logged:
        mov     %ax, %cs:in_ax
        mov     %bx, %cs:in_bx
        mov     %cx, %cs:in_cx
        mov     %dx, %cs:in_dx
        incw    %cs:calls
        cmpb    $'B', %cs:when
        jne     1f
        call    holds_now
        je      hold
1:      cmp     %cs:function, %ah
        jne     ask_dos
        cmp     %cs:image, %bx
        jne     ask_dos
        cmp     $0x42, %ah
        jne     counted
        cmp     %cs:origin, %al
        jne     ask_dos
counted:
        incw    %cs:seen
        cmpw    $0, %cs:nth
        je      apply
        push    %ax
        mov     %cs:seen, %ax
        cmp     %cs:nth, %ax
        pop     %ax
        jb      ask_dos                 // the n-th call and every one after it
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
        jmp     ask_dos
1:      mov     %cs:value, %cx

ask_dos:                                // as INT would: the flags, then the far call
        pushf
        lcall   *%cs:old_vector
        jc      answered
        cmpb    $0x3d, %cs:in_ax + 1    // an open gave a handle: the image's
        je      1f
        cmpb    $0x6c, %cs:in_ax + 1
        je      1f
        cmpw    $0x716c, %cs:in_ax
        jne     2f
        cmp     $0x7100, %ax            // 716Ch where DOS has no long names
        je      2f
1:      mov     %ax, %cs:image
2:      clc                             // no error: the compares set no carry
        jmp     answered

fail:                                   // carry set, AX = the DOS error code
        mov     %cs:value, %ax
        stc
        jmp     answered
zero:                                   // nothing done, no error: AX = 0
        xor     %ax, %ax

// The call is answered: it goes into the log (AX, BX, CX, DX as the program
// passed them, AX, DX and the carry flag as answered) while there is room,
// and may be held; then the program has the answer.
answered:
        pushf
        push    %bp
        mov     %sp, %bp                // [BP+2]: the answer's flags
        push    %es
        push    %di
        push    %ax
        mov     %cs:log_next, %di
        cmp     %cs:log_end, %di
        jae     1f
        mov     %cs:data_group, %es
        cld
        mov     %cs:in_ax, %ax
        stosw
        mov     %cs:in_bx, %ax
        stosw
        mov     %cs:in_cx, %ax
        stosw
        mov     %cs:in_dx, %ax
        stosw
        mov     -6(%bp), %ax            // the answer's AX, pushed above
        stosw
        mov     %dx, %ax
        stosw
        mov     2(%bp), %ax
        and     $1, %ax
        stosw
        xor     %ax, %ax
        stosw
        mov     %di, %cs:log_next
1:      pop     %ax
        pop     %di
        pop     %es
        pop     %bp
        cmpb    $'A', %cs:when
        jne     1f
        call    holds_now
        je      hold
1:      popf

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

// ZF set where this logged call is the one to hold.
holds_now:
        push    %ax
        mov     %cs:calls, %ax
        cmp     %cs:hold_call, %ax
        pop     %ax
        ret

// The hold: the image is closed (3Eh), which puts what DOS has been given of
// it on the disk (DOSBox 0.74 commits nothing on 68h), so that a stop here
// leaves the image as the program's calls so far made it, not as DOS's
// buffers happened to; then the marker file is made (3Ch), given what the
// text screen shows at that moment (its 80 by 25 cells at B800h:0000, a
// character and its attribute each, as SAVESCR.EXE writes them) and closed,
// which tells the test that this call is held and what the console shows
// while it is; and the machine waits, interrupts on, until it is stopped.
// Nothing returns to the program.
hold:
        incw    %cs:made
        mov     %cs:image, %bx
        cmp     $0xffff, %bx
        je      1f
        mov     $0x3e00, %ax
        pushf
        lcall   *%cs:old_vector
1:      mov     %cs:data_group, %ds
        mov     %cs:marker, %dx
        xor     %cx, %cx
        mov     $0x3c00, %ax
        pushf
        lcall   *%cs:old_vector
        jc      1f
        mov     %ax, %bx
        push    %ds
        mov     $0xb800, %ax
        mov     %ax, %ds
        xor     %dx, %dx
        mov     $80 * 25 * 2, %cx
        mov     $0x4000, %ax
        pushf
        lcall   *%cs:old_vector
        pop     %ds
        mov     $0x3e00, %ax
        pushf
        lcall   *%cs:old_vector
1:      sti
2:      hlt
        jmp     2b

// The functions that take a handle in BX: close, read, write, move the
// pointer, device control, duplicate, times, lock, commit.
handle_functions:
        .byte   0x3e, 0x3f, 0x40, 0x42, 0x44, 0x45, 0x46, 0x57, 0x5c, 0x68, 0x6a, 0

// The state: the replaced vector, the installer's data group, the image's
// handle, the counts, the registers of the call being logged, and the spec
// (struct hook_spec in faults.cpp), in its order.
old_vector:
        .long   0
data_group:
        .word   0
image:
        .word   0xffff
seen:
        .word   0
made:
        .word   0
calls:
        .word   0
log_next:
        .word   0
in_ax:
        .word   0
in_bx:
        .word   0
in_cx:
        .word   0
in_dx:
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
when:
        .byte   0
value:
        .word   0
hold_call:
        .word   0
log:
        .word   0
log_end:
        .word   0
marker:
        .word   0
spec_end:
