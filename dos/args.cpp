// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// In C that is also C++: Frama-C proves it against the contract of args.h.
#include "args.h"

/*@ assigns \nothing;
    ensures \result <==> is_blank(c); */
static bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Where the split of one argument stopped: in the text, and in the
// arguments made.
struct split_end {
    const char *from;
    char *to;
};

/*@ // What the splitter holds of the arguments made, as it goes: the
    // characters written before to (an offset of the text) are what the rule
    // wrote there by the step before pos;
    predicate split_written{L}(char *t, integer to, integer pos) =
      \forall integer o; 0 <= o < to ==> t[o] == split_out(pos, o);
    // each argument's string begins at split_first and has its NUL at
    // split_last, before to;
    predicate split_made{L}(char *t, char **argv, integer count, integer to) =
      \forall integer i; 0 <= i < count ==>
        \base_addr(argv[i]) == \base_addr(t) && argv[i] - t == split_first[i] &&
        0 <= split_first[i] <= split_last[i] < to && t[split_last[i]] == '\0';
    // and those are where the rule began to write the argument and wrote its
    // NUL: the argument begun at split_begins, and ended by the step at
    // split_ends, before pos.
    predicate split_ruled{L}(integer count, integer pos) =
      \forall integer i; 0 <= i < count ==>
        \let s = split_begins[i]; \let e = split_ends[i];
        0 <= s < e < pos && split_first[i] == split_length(s) &&
        split_last[i] == split_length(e) && split_begins_at(i, s) && split_ends_at(i, e);
*/

// Records where the count-th argument begins and ends, in the text and
// in the arguments made, the earlier ones kept.
/*@ ghost
    /@ requires 1 <= count <= SPLIT_TEXT_MOST;
       requires split_made(text, argv, count - 1, first) && split_ruled(count - 1, s);
       requires 0 <= s < e && first == split_length(s) && last == split_length(e) &&
         0 <= first <= last;
       requires split_begins_at(count - 1, s) && split_ends_at(count - 1, e);
       requires \base_addr(argv[count - 1]) == \base_addr(text) && argv[count - 1] - text == first &&
         text[last] == '\0';
       assigns split_begins[count - 1], split_ends[count - 1], split_first[count - 1],
         split_last[count - 1];
       ensures split_begins[count - 1] == s && split_ends[count - 1] == e &&
         split_first[count - 1] == first && split_last[count - 1] == last;
       ensures split_made(text, argv, count, last + 1);
       ensures split_ruled(count, e + 1); @/
    void split_record(char *text, char **argv, int count, int s, int e, int first, int last)
    {
        split_begins[count - 1] = s;
        split_ends[count - 1] = e;
        split_first[count - 1] = first;
        split_last[count - 1] = last;
        /@ assert kept_made: \forall integer i; 0 <= i < count - 1 ==>
             \base_addr(argv[i]) == \base_addr(text) && argv[i] - text == split_first[i] &&
             0 <= split_first[i] <= split_last[i] < first && text[split_last[i]] == '\0'; @/
        /@ assert kept_ruled: \forall integer i; 0 <= i < count - 1 ==>
             \let b = split_begins[i]; \let f = split_ends[i];
             0 <= b < f < s && split_first[i] == split_length(b) &&
             split_last[i] == split_length(f) && split_begins_at(i, b) && split_ends_at(i, f); @/
    }
*/

// Makes one argument, from its first character at from (neither a blank
// nor a tab, nor the text's end) to the blank or tab outside a quoted
// stretch, or the end, that ends it, writing it at to, behind from, and
// its NUL after it; returns where the text goes on, past that blank, and
// where the next argument goes. Backslashes are copied as they come; a
// double quote then takes back the half of them that it escapes. text is
// where the text begins, and the argument is the count-th.
/*@ requires \base_addr(from) == \base_addr(text) && \base_addr(to) == \base_addr(text) &&
             \base_addr(end) == \base_addr(text);
    requires text <= to <= from < end && end - text <= SPLIT_TEXT_MOST;
    requires \valid(text + (0 .. end - text));
    requires !is_blank(*from);
    requires 1 <= count <= SPLIT_TEXT_MOST;
    requires \forall integer j; from - text <= j < end - text ==> text[j] == split_char[j];
    requires split_char[end - text] == split_end_mark;
    requires \let p = from - text;
      split_mode(p) == 0 && split_run(p) == 0 && split_begun(p) == count - 1 &&
      split_length(p) == to - text;
    requires split_written(text, to - text, from - text);
    requires split_made(text, argv, count - 1, to - text) && split_ruled(count - 1, from - text);
    requires argv[count - 1] == to;
    assigns to[0 .. end - to], split_begins[count - 1], split_ends[count - 1],
      split_first[count - 1], split_last[count - 1];
    ensures \base_addr(\result.from) == \base_addr(text) && \base_addr(\result.to) == \base_addr(text);
    ensures \old(from) < \result.from <= end && \old(to) < \result.to &&
      (\result.to <= \result.from || (\result.to == end + 1 && \result.from == end));
    ensures *(\result.to - 1) == '\0';
    ensures \let s = split_begins[count - 1]; \let e = split_ends[count - 1];
      s == \old(from) - text && s < e <= end - text &&
      split_ends(split_mode(e), split_char[e]) && split_begun(e) == count &&
      split_length(s) <= split_length(e) && split_length(e) < \result.to - text &&
      text[split_length(e)] == '\0' &&
      (\result.from - text == e + 1 || (\result.from == end && e == end - text)) &&
      split_first[count - 1] == split_length(s) && split_last[count - 1] == split_length(e);
    ensures \let p = split_ends[count - 1] + 1;
      split_mode(p) == 0 && split_run(p) == 0 && split_begun(p) == count &&
      \result.to == text + split_length(p) && split_length(p) == \result.to - text;
    ensures split_written(text, \result.to - text, split_ends[count - 1] + 1);
    ensures split_made(text, argv, count, \result.to - text) &&
      split_ruled(count, split_ends[count - 1] + 1);
    ensures \forall integer j; \result.from - text <= j < end - text ==> text[j] == split_char[j]; */
static struct split_end split_one(const char *from, const char *end, char *to)
    /*@ ghost (char *text, int count, char **argv) */
{
    bool quoted = false;
    unsigned backslashes = 0;
    //@ assert placed: to == text + split_length(from - text);
    /*@ ghost
        int s = from - text;
        int n = end - text;
        char *begin = to; */
    /*@ loop invariant bases: \base_addr(from) == \base_addr(text) &&
                              \base_addr(to) == \base_addr(text);
        loop invariant within: text + s <= from <= end && begin <= to <= from;
        loop invariant counted: backslashes <= to - begin;
        loop invariant unread: \forall integer j; from - text <= j < n ==> text[j] == split_char[j];
        loop invariant state: \let p = from - text;
          backslashes == split_run(p) && to == text + split_length(p) &&
          (quoted <==> split_mode(p) == 2) && (split_mode(p) == 3 ==> split_char[p] != '"');
        loop invariant begun: \let p = from - text;
          p == s ? split_mode(p) == 0 && split_begun(p) == count - 1 && !is_blank(*from) :
                   split_mode(p) != 0 && split_begun(p) == count;
        loop invariant written: \forall integer o; 0 <= o < to - text ==>
          text[o] == split_out(from - text, o);
        loop assigns from, to, quoted, backslashes, begin[0 .. (end - begin) - 1];
        loop variant end - from; */
    for (; from != end && (quoted || !is_blank(*from)); ++from) {
        //@ ghost int p = from - text;
        //@ assert read: *from == split_char[p] && split_char[p] != split_end_mark;
        //@ assert before_end: 0 <= to - text <= from - text < end - text;
        if (*from == '\\') {
            ++backslashes;
            *to++ = '\\';
            /*@ assert step: split_mode(p + 1) == (split_mode(p) == 2 ? 2 : 1) &&
                  split_run(p + 1) == backslashes && to == text + split_length(p + 1) &&
                  split_begun(p + 1) == count && split_writes(p) == (to - text) - 1 &&
                  split_gives(p) == '\\'; */
            /*@ assert written: \forall integer o; 0 <= o < to - text ==>
                  text[o] == split_out(p + 1, o); */
            continue;
        }
        if (*from != '"') {
            *to++ = *from;
            /*@ assert step: split_mode(p + 1) == (split_mode(p) == 2 ? 2 : 1) &&
                  split_run(p + 1) == 0 && to == text + split_length(p + 1) &&
                  split_begun(p + 1) == count && split_writes(p) == (to - text) - 1 &&
                  split_gives(p) == split_char[p]; */
            /*@ assert written: \forall integer o; 0 <= o < to - text ==>
                  text[o] == split_out(p + 1, o); */
        } else {
            to -= (backslashes + 1) / 2;
            if (backslashes % 2 == 1) {
                *to++ = '"';
                /*@ assert step: split_mode(p + 1) == (split_mode(p) == 2 ? 2 : 1) &&
                      split_run(p + 1) == 0 && to == text + split_length(p + 1) &&
                      split_begun(p + 1) == count && split_writes(p) == (to - text) - 1 &&
                      split_gives(p) == '"'; */
                /*@ assert written: \forall integer o; 0 <= o < to - text ==>
                      text[o] == split_out(p + 1, o); */
            } else if (quoted && from + 1 != end && from[1] == '"') {
                /*@ assert closes: split_mode(p + 1) == 3 && split_char[p + 1] == '"' &&
                      split_run(p + 1) == 0 && to == text + split_length(p + 1) &&
                      split_begun(p + 1) == count && split_writes(p) == -1; */
                *to++ = '"'; // "" inside quotes: one quote, still quoted
                /*@ assert step: split_mode(p + 2) == 2 &&
                      split_run(p + 2) == 0 && to == text + split_length(p + 2) &&
                      split_begun(p + 2) == count && split_writes(p + 1) == (to - text) - 1 &&
                      split_gives(p + 1) == '"'; */
                /*@ assert written: \forall integer o; 0 <= o < to - text ==>
                      text[o] == split_out(p + 2, o); */
                ++from;
            } else {
                quoted = !quoted;
                /*@ assert step: split_mode(p + 1) == (split_mode(p) == 2 ? 3 : 2) &&
                      split_run(p + 1) == 0 && to == text + split_length(p + 1) &&
                      split_begun(p + 1) == count && split_writes(p) == -1 &&
                      (split_mode(p + 1) == 3 ==> split_char[p + 1] != '"'); */
                /*@ assert written: \forall integer o; 0 <= o < to - text ==>
                      text[o] == split_out(p + 1, o); */
            }
        }
        backslashes = 0;
    }
    /*@ assert end_step: \let e = from - text;
          split_ends(split_mode(e), split_char[e]) && split_begun(e) == count &&
          split_mode(e + 1) == 0 && split_run(e + 1) == 0 && split_begun(e + 1) == count &&
          split_length(e + 1) == split_length(e) + 1 && split_writes(e) == split_length(e) &&
          split_gives(e) == 0; */
    //@ assert made_kept: split_made(text, argv, count - 1, begin - text);
    /*@ ghost
        int e = from - text;
        int last = to - text; */
    //@ assert room: text <= to <= end && \valid(to);
    if (from != end)
        ++from; // the blank that ended the argument, before it is overwritten
    *to++ = '\0';
    //@ assert made_still: split_made(text, argv, count - 1, begin - text);
    //@ assert written_nul: split_written(text, to - text, e + 1);
    //@ ghost split_record(text, argv, count, s, e, begin - text, last);
    struct split_end ended = {from, to};
    return ended;
}

// Passes over the blanks and tabs from `from` on, between two arguments
// (or after the last, at the end of the text): returns the first character
// that is neither, or end. text is where the text begins.
/*@ requires \base_addr(from) == \base_addr(text) && \base_addr(end) == \base_addr(text);
    requires text <= from <= end && end - text <= SPLIT_TEXT_MOST;
    requires \valid(text + (0 .. end - text));
    requires \forall integer j; from - text <= j < end - text ==> text[j] == split_char[j];
    requires from == end || (split_mode(from - text) == 0 && split_run(from - text) == 0);
    assigns \result \from from, end, from[0 .. (end - from) - 1];
    ensures \base_addr(\result) == \base_addr(text) && \old(from) <= \result <= end;
    ensures \result == end || !is_blank(*\result);
    ensures \let p = \result - text; \let p0 = \old(from) - text;
      p0 != \old(end) - text ==> split_mode(p) == 0 && split_run(p) == 0 && split_begun(p) == split_begun(p0) &&
      split_length(p) == split_length(p0) &&
      \forall integer o; 0 <= o ==> split_out(p, o) == split_out(p0, o); */
static const char *skip_blanks(const char *from, const char *end) /*@ ghost (char *text) */
{
    /*@ loop invariant \base_addr(from) == \base_addr(text);
        loop invariant \at(from, Pre) <= from <= end;
        loop invariant \let p = from - text; \let p0 = \at(from, Pre) - text;
          \at(from, Pre) != end ==> split_mode(p) == 0 && split_run(p) == 0 && split_begun(p) == split_begun(p0) &&
          split_length(p) == split_length(p0) &&
          \forall integer o; 0 <= o ==> split_out(p, o) == split_out(p0, o);
        loop assigns from;
        loop variant end - from; */
    while (from != end && is_blank(*from))
        ++from;
    return from;
}

// What the three say of each argument, when the splitter stops at stop.
/*@ ghost
    /@ requires split_written(text, to, stop) && split_made(text, argv, count, to) &&
         split_ruled(count, stop);
       requires to <= length + 1;
       assigns \nothing;
       ensures \forall integer i; 0 <= i < count ==>
         split_argument(text, argv[i], i, split_begins[i], split_ends[i], stop);
       ensures \forall integer i; 0 <= i < count ==>
         \base_addr(argv[i]) == \base_addr(text) && text <= argv[i] <= text + length &&
         \let k = split_last[i] - split_first[i];
         0 <= k && argv[i] + k <= text + length && argv[i][k] == '\0'; @/
    void split_conclude(char *text, char **argv, int count, int to, int stop, unsigned length)
    {
        /@ assert places: \forall integer i; 0 <= i < count ==>
             \let s = split_begins[i]; \let e = split_ends[i];
             0 <= s < e < stop && split_begins_at(i, s) && split_ends_at(i, e); @/
        /@ assert offsets: \forall integer i; 0 <= i < count ==>
             \let s = split_begins[i]; \let e = split_ends[i];
             \base_addr(argv[i]) == \base_addr(text) && argv[i] - text == split_length(s) &&
             split_length(s) <= split_length(e) && text[split_length(e)] == '\0'; @/
        /@ assert characters: \forall integer i, o; 0 <= i < count &&
             split_length(split_begins[i]) <= o <= split_length(split_ends[i]) ==>
             text[o] == split_out(stop, o); @/
        /@ assert terminated: \forall integer i; 0 <= i < count ==>
             \let k = split_last[i] - split_first[i];
             argv[i] + k == text + split_last[i] && argv[i][k] == '\0'; @/
    }
*/

int split_arguments(char *text, unsigned length, char **argv, int most)
{
    const char *from = text;
    const char *end = text + length;
    char *to = text;
    int count = 0;
    /*@ ghost
        /@ loop invariant 0 <= j <= length;
           loop invariant \forall integer k; 0 <= k < j ==> split_char[k] == text[k];
           loop assigns j, split_char[0 .. SPLIT_TEXT_MOST];
           loop variant length - j; @/
        for (unsigned j = 0; j < length; ++j)
            split_char[j] = text[j];
        split_char[length] = SPLIT_END_MARK;
        int pos = 0; */
    /*@ loop invariant i1: 0 <= count <= most;
        loop invariant same_base: \base_addr(from) == \base_addr(text) &&
                                  \base_addr(to) == \base_addr(text);
        loop invariant within: text <= from <= end && text <= to <= end + 1;
        loop invariant behind: to <= from || (to == end + 1 && from == end);
        loop invariant sparse: 2 * count <= pos;
        loop invariant position: 0 <= pos <= length + 1 &&
          (pos == from - text || (pos == length + 1 && from == end));
        loop invariant copy: split_text{Pre, Here}(text, length);
        loop invariant unread: \forall integer j; from - text <= j < length ==> text[j] == split_char[j];
        loop invariant state: split_mode(pos) == 0 && split_run(pos) == 0 &&
          split_begun(pos) == count && split_length(pos) == to - text;
        loop invariant written: split_written(text, to - text, pos);
        loop invariant made: split_made(text, argv, count, to - text);
        loop invariant ruled: split_ruled(count, pos);
        loop assigns from, to, count, pos, text[0 .. length], argv[0 .. most - 1],
          split_begins[0 .. SPLIT_TEXT_MOST], split_ends[0 .. SPLIT_TEXT_MOST],
          split_first[0 .. SPLIT_TEXT_MOST], split_last[0 .. SPLIT_TEXT_MOST];
        loop variant most - count; */
    while (count < most) {
        from = skip_blanks(from, end) /*@ ghost (text) */;
        //@ ghost if (pos <= length) pos = from - text;
        if (from == end) {
            //@ ghost pos = length + 1;
            break;
        }
        /*@ assert between: \let p = from - text; pos == p &&
              split_mode(p) == 0 && split_run(p) == 0 && split_begun(p) == count &&
              split_length(p) == to - text && split_char[p] == *from && !is_blank(*from); */
        //@ assert begins: split_begins_at(count, from - text);
        argv[count++] = to;
        struct split_end ended = split_one(from, end, to) /*@ ghost (text, count, argv) */;
        from = ended.from;
        to = ended.to;
        //@ ghost pos = split_ends[count - 1] + 1;
    }
    //@ ghost split_stop = pos;
    //@ ghost split_conclude(text, argv, count, to - text, split_stop, length);
    return count;
}
