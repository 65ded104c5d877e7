// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// In C that is also C++: Frama-C proves it against INT 21h's contract and
// the contracts of start.h, args.h and text_stream.h.
#include "start.h"

#include "args.h"
#include "int21.h"

char command_tail[128];

// 126 characters hold at most 63 arguments; with the program's name and the
// closing null pointer, 65 entries can never overflow.
enum { most_arguments = 63 };
static char *arguments[most_arguments + 2];
static char program_name[] = "QUILLF16";

/*@ // The characters of the tail that its length byte counts, which DOS
    // puts at offset 0: of the 126 the tail can hold, those before the CR.
    logic integer tail_length(char byte) =
      (unsigned char)byte <= 126 ? (unsigned char)byte : 126; */

/*@ // s is an argument within the first length characters of the tail:
    // it starts there, and a null character there ends it.
    predicate in_tail{L}(char *s, integer length) =
      \base_addr(s) == \base_addr(&command_tail[0]) &&
      &command_tail[1] <= s <= &command_tail[1 + length] &&
      \exists integer k; 0 <= k && s + k <= &command_tail[1 + length] && s[k] == '\0'; */

// A parent may start the program with a standard handle closed. DOS would
// give that number to the image's open, and what the tool prints would be
// written into the image at exit. So each closed one of handles 0 to 2 is
// first opened on NUL (function 3Dh takes the lowest free handle): the image
// gets a higher one, and output to a closed handle goes nowhere. The open
// that returns a higher handle ends the loop; that handle is left to DOS.
/*@ assigns dos, sent_count;
    ensures in_use_to(2);
    ensures sent_count == \old(sent_count); */
static void fill_standard_handles(void)
{
    static const char nul[] = "NUL";
    /*@ loop invariant sent_count == \at(sent_count, Pre);
        loop assigns dos, sent_count;
        loop variant (dos.in_use[0] ? 0 : 1) + (dos.in_use[1] ? 0 : 1) + (dos.in_use[2] ? 0 : 1); */
    for (;;) {
        dos_registers registers = {0x3d02, 0, 0, offset_of(nul), 0};
        if (int21(&registers) /*@ ghost ((char *)nul, 0) */ != 0 || registers.ax > 2)
            return;
    }
}

// Standard output is empty, and nothing handed on, when it starts; the
// program's name is as it was loaded.
/*@ requires standard_output.held == 0 && sent_count == 0;
    requires program_name[sizeof(program_name) - 1] == '\0';
    assigns command_tail[1 .. 127], standard_output, dos, sent[0 .. 0x3fffffff], sent_count;
    assigns arguments[0 .. 64] \from command_tail[0 .. 127];
    assigns split_char[0 .. SPLIT_TEXT_MOST + 1], split_begins[0 .. SPLIT_TEXT_MOST],
      split_ends[0 .. SPLIT_TEXT_MOST], split_stop, split_first[0 .. SPLIT_TEXT_MOST],
      split_last[0 .. SPLIT_TEXT_MOST];
    ensures standard_output.held == 0; */
int dos_start(void)
{
    fill_standard_handles();
    open_standard_output();
    unsigned char stated = (unsigned char)command_tail[0];
    unsigned length = stated <= 126 ? stated : 126;
    arguments[0] = program_name;
    //@ assert whole_tail: length == tail_length(command_tail[0]);
    int count = 1 + split_arguments(command_tail + 1, length, arguments + 1,
                                    most_arguments);
    // Each argument a string: the program's name, then those in the tail,
    // which the proof counts through, an argument at a time: first what the
    // splitter says of it, then that this is an argument in the tail.
    /*@ ghost
        /@ loop invariant 0 <= k < count;
           loop invariant \forall integer i; 1 <= i <= k ==> in_tail(arguments[i], length);
           loop assigns k;
           loop variant count - k; @/
        for (int k = 0; k + 1 < count; ++k) {
            /@ assert split: \base_addr(arguments[k + 1]) == \base_addr(command_tail + 1) &&
                  command_tail + 1 <= arguments[k + 1] <= command_tail + 1 + length &&
                  \let j = split_last[k] - split_first[k];
                  0 <= j && arguments[k + 1] + j <= command_tail + 1 + length &&
                  arguments[k + 1][j] == '\0'; @/
            /@ assert in_tail(arguments[k + 1], length); @/
        }
    */
    arguments[count] = 0;
    // The tail's length and the program's name, each on its own first: the
    // provers take the arguments' placing in far fewer steps from them.
    //@ assert same_tail: length == tail_length(\at(command_tail[0], Pre));
    //@ assert named: arguments[0] == &program_name[0];
    /*@ assert placed: \forall integer i; 1 <= i < count ==>
          in_tail(arguments[i], tail_length(\at(command_tail[0], Pre))); */
    // The arguments are the rule's over the tail as DOS left it, and all of
    // them: each takes a character and the blank or end after it, so 126
    // characters hold at most 63.
    //@ assert the_tail: split_text{Pre, Here}(command_tail + 1, length);
    //@ assert every_argument: count - 1 == split_begun(length + 1);
    int status = tool_main(count, arguments);
    flush_standard_output();
    return status;
}
