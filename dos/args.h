// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#ifndef QUILLFEN_DOS_ARGS_H
#define QUILLFEN_DOS_ARGS_H

#ifndef __cplusplus
#include <stdbool.h> // C's bool, for the proof: the runtime is C++
#endif

/*@ predicate is_blank(char c) = c == ' ' || c == '\t';

    // The rule, a step at a time within an argument. Its state between two
    // steps: whether a quoted stretch is open (quoted, 0 or 1), and how many
    // backslashes in a row were just read (b), each given out as itself
    // when it was read. A step reads the character c, followed by d (-1 at
    // the end of the text).
    // Two double quotes inside a quoted stretch, after 2n backslashes: one
    // literal quote, and the stretch goes on; the step reads both (1).
    logic integer doubled(integer quoted, integer b, integer c, integer d) =
      c == '"' && b % 2 == 0 && quoted != 0 && d == '"' ? 1 : 0;
    // Whether the step gives c out (1): every character but a double quote
    // does; a double quote does after 2n + 1 backslashes, or doubled.
    logic integer literal(integer quoted, integer b, integer c, integer d) =
      c != '"' || b % 2 == 1 || doubled(quoted, b, c, d) == 1 ? 1 : 0;
    // The backslashes just given out that a double quote takes back: of 2n
    // or 2n + 1, all but n; none before any other character.
    logic integer taken_back(integer b, integer c) = c == '"' ? b - b / 2 : 0;
    // The state after the step: a double quote that is not given out opens
    // or closes a quoted stretch.
    logic integer quoted_after(integer quoted, integer b, integer c, integer d) =
      c == '"' && literal(quoted, b, c, d) == 0 ? (quoted != 0 ? 0 : 1) : (quoted != 0 ? 1 : 0);
    logic integer backslashes_after(integer b, integer c) = c == '\\' ? b + 1 : 0;
    // A blank or tab outside a quoted stretch ends the argument, as the end
    // of the text does.
    predicate ends(integer quoted, char c) = quoted == 0 && is_blank(c);
*/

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
