// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#ifndef QUILLFEN_DOS_ARGS_H
#define QUILLFEN_DOS_ARGS_H

#ifndef __cplusplus
#include <stdbool.h> // C's bool, for the proof: the runtime is C++
#endif

/*@ predicate is_blank(char c) = c == ' ' || c == '\t'; */

// Splits the length characters of text into arguments in place, as the
// Microsoft C runtime splits a command line: blanks and tabs separate; a
// double-quoted stretch keeps its blanks and loses its quotes; 2n backslashes
// before a double quote become n, and 2n+1 become n and a literal quote; other
// backslashes are literal; two double quotes inside a quoted stretch are a
// literal quote, and the stretch goes on. text must have room for
// length + 1 characters: each argument becomes a string within it, since an
// argument is never longer than the text it came from. At most `most`
// arguments are stored in argv; returns how many.
/*@ requires 0 <= most;
    requires \valid(text + (0 .. length));
    requires \valid(argv + (0 .. most - 1));
    requires \separated(text + (0 .. length), argv + (0 .. most - 1));
    assigns text[0 .. length] \from text[0 .. length], length;
    assigns argv[0 .. most - 1] \from text, text[0 .. length], length, most;
    ensures 0 <= \result <= most;
    ensures \forall integer i; 0 <= i < \result ==>
      \base_addr(argv[i]) == \base_addr(text) && text <= argv[i] <= text + length &&
      \exists integer k; 0 <= k && argv[i] + k <= text + length && argv[i][k] == '\0'; */
int split_arguments(char *text, unsigned length, char **argv, int most);

#endif
