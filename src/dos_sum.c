// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// The DOS program's sum of the first count bytes of the block, modulo 256:
// the contract of platform_contracts.c. The program runs the assembly
// below; Frama-C, which reads no assembly, proves a model of it in C, an
// instruction to a statement, each with the instruction it stands for in
// a comment that starts "//:" (SUM, COUNT and OFFSET stand for the
// registers the compiler chose, and the offsets 0 to 31). The DOS tests'
// dos.sum_instructions (tests/checks/dos_sum_instructions.py) disassembles
// the built quillf16.exe and checks that its bytes of this routine are
// those instructions, in that order, with those jumps: neither the
// assembly nor the model changes without the other.
//
// DOSBox charges a cycle for every instruction, whatever it does, and
// about 1,200 for the read of a block; a run stays within half as long
// again as its reads only while the adding costs under about 600 cycles a
// block. So each byte is one add, 32 to a round of the loop (544 cycles a
// block), and each add three bytes in 16-bit addressing. GCC's 16-bit code
// addresses memory through 32-bit registers: four or five bytes an add and
// more instructions around them, more than the program has room for; for
// its room, too, this is inlined.

#ifdef __FRAMAC__
static unsigned char sum_of(block_count count)
{
    unsigned char sum = 0;           // SUM, the "+q" operand: 0 on entry
    const unsigned char *bx = block; // BX, the "+b" operand
    unsigned short cx;
    //@ ghost int at = 0;            // bx's offset in the block
    cx = count;                      //: mov COUNT,%cx
    cx = (unsigned short)(cx / 32);  //: shr $0x5,%cx
    if (cx != 0) {                   //: jcxz @tail
        /*@ loop invariant rounds: 1 <= cx <= count / 32;
            loop invariant at: at == 32 * (count / 32 - cx) && bx == &block[0] + at;
            loop invariant sum: sum == sum_of_bytes(&block[0], at);
            loop assigns cx, bx, sum, at;
            loop variant cx;
        */
        do {                         //: @round:
            /*@ loop invariant counted: 0 <= offset <= 32;
                loop invariant sum: sum == sum_of_bytes(&block[0], at + offset);
                loop assigns offset, sum;
                loop variant 32 - offset;
            */
            for (int offset = 0; offset < 32; ++offset)
                sum = (unsigned char)(sum + bx[offset]); //: add OFFSET(%bx),SUM
            bx += 32;                //: add $0x20,%bx
            //@ ghost at += 32;
            --cx;                    //: loop @round
        } while (cx != 0);
    }
    //@ assert rounds: at == 32 * (count / 32) && at == count - count % 32;
    cx = count;                      //: @tail: mov COUNT,%cx
    cx = (unsigned short)(cx % 32);  //: and $0x1f,%cx
    if (cx != 0) {                   //: jcxz @end
        /*@ loop invariant left: 1 <= cx <= count % 32;
            loop invariant at: at == count - cx && bx == &block[0] + at;
            loop invariant sum: sum == sum_of_bytes(&block[0], at);
            loop assigns cx, bx, sum, at;
            loop variant cx;
        */
        do {                         //: @byte:
            sum = (unsigned char)(sum + *bx); //: add (%bx),SUM
            ++bx;                    //: inc %bx
            //@ ghost ++at;
            --cx;                    //: loop @byte
        } while (cx != 0);
    }
    //@ assert all: at == count;
    return sum;                      //: @end:
}
#else
__attribute__((always_inline)) static inline unsigned char sum_of(block_count count)
{
    unsigned char sum = 0;
    const unsigned char *byte = block;
    asm("mov %w2, %%cx\n\t"
        "shr $5, %%cx\n\t"
        "jcxz 1f\n"
        "0:\n\t"
        ".irp offset, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,"
        "16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31\n\t"
        "addb \\offset(%w1), %0\n\t"
        ".endr\n\t"
        "addw $32, %w1\n\t"
        "loop 0b\n"
        "1:\n\t"
        "mov %w2, %%cx\n\t"
        "and $31, %%cx\n\t"
        "jcxz 3f\n"
        "2:\n\t"
        "addb (%w1), %0\n\t"
        "incw %w1\n\t"
        "loop 2b\n"
        "3:"
        : "+q"(sum), "+b"(byte)
        : "r"(count), "m"(block)
        : "ecx");
    return sum;
}
#endif
