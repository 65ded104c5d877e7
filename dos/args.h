// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#ifndef QUILLFEN_DOS_ARGS_H
#define QUILLFEN_DOS_ARGS_H

#ifndef __cplusplus
#include <stdbool.h> // C's bool, for the proof: the runtime is C++
#endif

/*@ // A blank or a tab: what separates arguments outside quotes.
    logic boolean split_blank(integer c) = c == ' ' || c == '\t';
    predicate is_blank(integer c) = split_blank(c); */

// The rule, as the text is read a character at a time from the first. The
// text as it was before it was split is in split_char, and after its end
// split_end_mark, which no character is: every argument ends there.
#define SPLIT_TEXT_MOST 126 // the most characters split: a DOS command tail's
#define SPLIT_END_MARK 256
//@ ghost int split_char[SPLIT_TEXT_MOST + 2];
/*@ logic integer split_end_mark = SPLIT_END_MARK;

    // The state before the character p:
    // - split_mode(p): 0 between two arguments, 1 within one, 2 within a
    //   quoted stretch of one, 3 within one just after a quoted stretch
    //   closed (where a double quote next is a literal one, and the
    //   stretch goes on: two double quotes inside a quoted stretch);
    // - split_run(p): how many backslashes in a row come just before p;
    // - split_length(p): how many characters the arguments have made,
    //   each argument's terminating NUL one of them; an argument's
    //   characters follow the one before's NUL;
    // - split_begun(p): how many arguments have begun.
    // A step, at the character c in mode m after b backslashes:

    // Between two arguments, a blank or tab, or the end, is passed over.
    logic boolean split_passes(integer m, integer c) =
      m == 0 && (c == split_end_mark || split_blank(c));
    // Within one, the end, or a blank or tab outside a quoted stretch,
    // ends it: the step gives out its NUL.
    logic boolean split_ends(integer m, integer c) =
      m != 0 && (c == split_end_mark || (m != 2 && split_blank(c)));
    // Any other character begins an argument, where none is begun, and is
    // read as within one. A double quote is given out after 2n + 1
    // backslashes, or just after a quoted stretch closed; any other opens
    // or closes a quoted stretch. Each other character is given out.
    logic boolean split_literal_quote(integer m, integer b) = b % 2 == 1 || m == 3;
    // The backslashes just given out that a double quote takes back: of 2n
    // or 2n + 1, all but n.
    logic integer split_taken_back(integer b, integer c) = c == '"' ? b - b / 2 : 0;

    logic integer split_mode_after(integer m, integer b, integer c) =
      split_passes(m, c) || split_ends(m, c) ? 0 :
      c == '"' && !split_literal_quote(m, b) ? (m == 2 ? 3 : 2) :
      c == '"' && m == 3 ? 2 :
      m == 2 ? 2 : 1;
    // Where in the arguments the step writes (-1: nowhere), and what.
    logic integer split_writes_at(integer m, integer b, integer c, integer l) =
      split_passes(m, c) ? -1 :
      split_ends(m, c) ? l :
      c == '"' ? (split_literal_quote(m, b) ? l - split_taken_back(b, c) : -1) :
      l;
    logic integer split_written(integer m, integer c) = split_ends(m, c) ? 0 : c;
    logic integer split_length_after(integer m, integer b, integer c, integer l) =
      split_passes(m, c) ? l :
      split_ends(m, c) ? l + 1 :
      c == '"' ? l - split_taken_back(b, c) + (split_literal_quote(m, b) ? 1 : 0) :
      l + 1;

    logic integer split_run{L}(integer p) =
      p <= 0 ? 0 : split_char[p - 1] == '\\' ? split_run(p - 1) + 1 : 0;
    logic integer split_mode{L}(integer p) =
      p <= 0 ? 0 : split_mode_after(split_mode(p - 1), split_run(p - 1), split_char[p - 1]);
    logic integer split_length{L}(integer p) =
      p <= 0 ? 0 :
        split_length_after(split_mode(p - 1), split_run(p - 1), split_char[p - 1],
                           split_length(p - 1));
    logic integer split_begun{L}(integer p) =
      p <= 0 ? 0 :
        split_begun(p - 1) +
          (split_mode(p - 1) == 0 && !split_passes(0, split_char[p - 1]) ? 1 : 0);
    // Where the step at p writes, and what.
    logic integer split_writes{L}(integer p) =
      split_writes_at(split_mode(p), split_run(p), split_char[p], split_length(p));
    logic integer split_gives{L}(integer p) = split_written(split_mode(p), split_char[p]);
    // The character at o of the arguments after the steps before p.
    logic integer split_out{L}(integer p, integer o) =
      p <= 0 ? 0 : split_writes(p - 1) == o ? split_gives(p - 1) : split_out(p - 1, o);

    // split_char holds the n characters at t, as they are at Text.
    predicate split_text{Text, L}(char *t, integer n) =
      (\forall integer j; 0 <= j < n ==> \at(split_char[j], L) == \at(t[j], Text)) &&
      \at(split_char[n], L) == split_end_mark;

    // Argument i begins at the character s, and the step at e ends it.
    predicate split_begins_at{L}(integer i, integer s) =
      split_mode(s) == 0 && split_begun(s) == i && split_begun(s + 1) == i + 1;
    predicate split_ends_at{L}(integer i, integer e) =
      split_ends(split_mode(e), split_char[e]) && split_begun(e) == i + 1;
    // The string arg, in the text t, is argument i, begun at s and ended
    // at e: what the rule wrote for it, by the step before stop, to its
    // NUL, as the text's characters from where the rule began to write it.
    predicate split_argument{L}(char *t, char *arg, integer i, integer s, integer e,
                                integer stop) =
      0 <= s < e < stop && split_begins_at(i, s) && split_ends_at(i, e) &&
      \base_addr(arg) == \base_addr(t) && arg - t == split_length(s) &&
      split_length(s) <= split_length(e) &&
      t[split_length(e)] == '\0' &&
      \forall integer o; split_length(s) <= o <= split_length(e) ==> t[o] == split_out(stop, o);
*/
// Where argument i begins and ends, and where the splitter stopped.
//@ ghost int split_begins[SPLIT_TEXT_MOST + 1];
//@ ghost int split_ends[SPLIT_TEXT_MOST + 1];
//@ ghost int split_stop;
// Where in the text argument i's characters begin and its NUL is.
//@ ghost int split_first[SPLIT_TEXT_MOST + 1];
//@ ghost int split_last[SPLIT_TEXT_MOST + 1];

// Splits the length characters of text into arguments in place, as the
// Microsoft C runtime splits a command line: blanks and tabs separate; a
// double-quoted stretch keeps its blanks and loses its quotes; 2n backslashes
// before a double quote become n, and 2n+1 become n and a literal quote; other
// backslashes are literal; two double quotes inside a quoted stretch are a
// literal quote, and the stretch goes on. text must have room for
// length + 1 characters: each argument becomes a string within it, since an
// argument is never longer than the text it came from. At most `most`
// arguments are stored in argv; returns how many. They are the rule's
// first: all of them, or `most`.
/*@ requires 0 <= most <= SPLIT_TEXT_MOST && length <= SPLIT_TEXT_MOST;
    requires \valid(text + (0 .. length));
    requires \valid(argv + (0 .. most - 1));
    requires \separated(text + (0 .. length), argv + (0 .. most - 1));
    assigns text[0 .. length] \from text[0 .. length], length;
    assigns argv[0 .. most - 1] \from text, text[0 .. length], length, most;
    assigns split_char[0 .. SPLIT_TEXT_MOST + 1], split_begins[0 .. SPLIT_TEXT_MOST],
      split_ends[0 .. SPLIT_TEXT_MOST], split_stop, split_first[0 .. SPLIT_TEXT_MOST],
      split_last[0 .. SPLIT_TEXT_MOST];
    ensures 0 <= \result <= most;
    ensures split_text{Pre, Post}(text, length);
    ensures 0 <= split_stop <= length + 1 && split_mode(split_stop) == 0 &&
      \result == split_begun(split_stop) && (split_stop == length + 1 || \result == most) &&
      2 * \result <= split_stop;
    ensures \forall integer i; 0 <= i < \result ==>
      split_argument(text, argv[i], i, split_begins[i], split_ends[i], split_stop);
    ensures \forall integer i; 0 <= i < \result ==>
      \base_addr(argv[i]) == \base_addr(text) && text <= argv[i] <= text + length &&
      \let k = split_last[i] - split_first[i];
      0 <= k && argv[i] + k <= text + length && argv[i][k] == '\0'; */
int split_arguments(char *text, unsigned length, char **argv, int most);

#endif
