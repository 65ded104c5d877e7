// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// In C that is also C++: Frama-C proves it against the contract of args.h.
#include "args.h"

/*@ assigns \nothing;
    ensures \result <==> is_blank(c); */
static bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Backslashes are copied as they come; a double quote then takes back the
// half of them that it escapes. `to` never passes `from`, so the arguments
// can be built where the text was.
int split_arguments(char *text, unsigned length, char **argv, int most)
{
    const char *from = text;
    const char *end = text + length;
    char *to = text;
    int count = 0;
    /*@ loop invariant i1: 0 <= count <= most;
        loop invariant same_base: \base_addr(from) == \base_addr(text) &&
                                  \base_addr(to) == \base_addr(text);
        loop invariant within: text <= from <= end && text <= to <= end + 1;
        loop invariant behind: to <= from || (to == end + 1 && from == end);
        loop invariant i2: count == 0 ==> to == text;
        loop invariant i3: \forall integer i; 0 <= i < count ==>
          \base_addr(argv[i]) == \base_addr(text) && text <= argv[i] < to;
        loop invariant i4: \forall integer i; 0 <= i < count - 1 ==> argv[i] < argv[i + 1];
        loop invariant i5: \forall integer i; 1 <= i < count ==> *(argv[i] - 1) == '\0';
        loop invariant i6: count > 0 ==> *(to - 1) == '\0';
        loop invariant i17: \forall integer i; 0 <= i < count ==> argv[i] <= to - 1;
        loop assigns from, to, count, text[0 .. length], argv[0 .. most - 1];
        loop variant most - count; */
    while (count < most) {
        /*@ loop invariant i7: \base_addr(from) == \base_addr(text);
            loop invariant i8: \at(from, LoopEntry) <= from <= end;
            loop assigns from;
            loop variant end - from; */
        while (from != end && is_blank(*from))
            ++from;
        if (from == end)
            break;
        argv[count++] = to;
        bool quoted = false;
        unsigned backslashes = 0;
        /*@ loop invariant i9: \base_addr(from) == \base_addr(text) &&
                           \base_addr(to) == \base_addr(text);
            loop invariant i10: \at(from, LoopEntry) <= from <= end;
            loop invariant i11: argv[count - 1] <= to <= from;
            loop invariant i12: backslashes <= to - argv[count - 1];
            loop invariant i13: \forall integer i; 0 <= i < count ==>
              \base_addr(argv[i]) == \base_addr(text) && text <= argv[i] <= to;
            loop invariant i14: \forall integer i; 0 <= i < count - 1 ==> argv[i] < argv[i + 1];
            loop invariant i16: \forall integer i; 0 <= i < count ==> argv[i] <= argv[count - 1];
            loop invariant i15: \forall integer i; 1 <= i < count ==> *(argv[i] - 1) == '\0';
            loop invariant held: \forall integer j; (to - text) - backslashes <= j < to - text ==>
              text[j] == '\\';
            loop assigns from, to, quoted, backslashes, text[0 .. length];
            loop variant end - from; */
        for (; from != end && (quoted || !is_blank(*from)); ++from) {
            /*@ ghost char c = *from;
                  int d = from + 1 != end ? from[1] : -1;
                  unsigned held = backslashes;
                  int was_quoted = quoted ? 1 : 0;
                  char *was_to = to;
                  const char *was_from = from; */
            //@ assert goes_on: !ends(was_quoted, c);
            if (*from == '\\') {
                ++backslashes;
                *to++ = '\\';
                /*@ assert step: to == was_to - taken_back(held, c) + literal(was_quoted, held, c, d) &&
                      (literal(was_quoted, held, c, d) == 1 ==> *(to - 1) == c) &&
                      from == was_from + doubled(was_quoted, held, c, d) &&
                      (quoted ? 1 : 0) == quoted_after(was_quoted, held, c, d) &&
                      backslashes == backslashes_after(held, c); */
                continue;
            }
            if (*from != '"') {
                *to++ = *from;
            } else {
                /*@ assert backslashes_taken_back: \forall integer j;
                      (to - text) - taken_back(held, c) <= j < to - text ==> text[j] == '\\'; */
                to -= (backslashes + 1) / 2;
                if (backslashes % 2 == 1) {
                    *to++ = '"';
                } else if (quoted && from + 1 != end && from[1] == '"') {
                    *to++ = '"'; // "" inside quotes: one quote, still quoted
                    ++from;
                } else {
                    quoted = !quoted;
                }
            }
            backslashes = 0;
            /*@ assert step: to == was_to - taken_back(held, c) + literal(was_quoted, held, c, d) &&
                  (literal(was_quoted, held, c, d) == 1 ==> *(to - 1) == c) &&
                  from == was_from + doubled(was_quoted, held, c, d) &&
                  (quoted ? 1 : 0) == quoted_after(was_quoted, held, c, d) &&
                  backslashes == backslashes_after(held, c); */
        }
        //@ assert ended: from == end || ends(quoted ? 1 : 0, *from);
        if (from != end)
            ++from; // the blank that ended the argument, before it is overwritten
        *to++ = '\0';
    }
    /*@ assert ends: \forall integer i; 0 <= i < count - 1 ==>
          \let k = (argv[i + 1] - 1) - argv[i];
          0 <= k && argv[i] + k <= text + length && argv[i][k] == '\0'; */
    /*@ assert last_ends: count > 0 ==>
          \let k = (to - 1) - argv[count - 1];
          0 <= k && argv[count - 1] + k <= text + length && argv[count - 1][k] == '\0'; */
    return count;
}
