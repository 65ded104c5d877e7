// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// In C that is also C++: Frama-C proves it against the contracts of
// text_stream.h.
#include "text_stream.h"

// Out of line: its two calls, inlined, would take more of the DOS program's
// room than a call does.
/*@ requires \valid(stream) && stream_ok(stream) && lines_handed(stream);
    requires \separated(stream, sent + (0 .. 0x3fffffff), &sent_count);
    requires sent_count + stream->held + 1 <= 0x3fffffff;
    assigns stream->held, stream->buffer[0 .. 63], sent[0 .. 0x3fffffff], sent_count, dos;
    ensures stream_ok(stream) && 0 < stream->held && stream->buffer[stream->held - 1] == c;
    ensures stream->by_line ==> \forall integer i; 0 <= i < stream->held - 1 ==> stream->buffer[i] != '\n';
    ensures sent_count + stream->held == \old(sent_count + stream->held) + 1;
    ensures \forall integer i; 0 <= i < \old(sent_count + stream->held) ==>
      taken(stream, i) == \old(taken(stream, i));
    ensures taken(stream, \old(sent_count + stream->held)) == c; */
__attribute__((noinline)) static void hold(text_stream *stream, char c)
{
    if (stream->held == sizeof stream->buffer)
        text_flush(stream);
    stream->buffer[stream->held++] = c;
}

// One character, *text: a CR first where it is an LF; the console's line is
// handed on at its end. Called once, so compiled inline; the character is
// read where it is used, which takes less room than a copy kept across the
// calls.
/*@ requires \valid(stream) && stream_ok(stream) && lines_handed(stream) && \valid_read(text);
    requires \separated(text, stream, sent + (0 .. 0x3fffffff), &sent_count);
    requires \separated(stream, sent + (0 .. 0x3fffffff), &sent_count);
    requires sent_count + stream->held + 2 <= 0x3fffffff;
    assigns stream->held, stream->buffer[0 .. 63], sent[0 .. 0x3fffffff], sent_count, dos;
    ensures stream_ok(stream) && lines_handed(stream);
    ensures sent_count + stream->held == \old(sent_count + stream->held) + (*text == '\n' ? 2 : 1);
    ensures \forall integer i; 0 <= i < \old(sent_count + stream->held) ==>
      taken(stream, i) == \old(taken(stream, i));
    ensures taken(stream, \old(sent_count + stream->held)) == first_byte(*text);
    ensures *text == '\n' ==> taken(stream, \old(sent_count + stream->held) + 1) == '\n'; */
static void put_character(text_stream *stream, const char *text)
{
    if (*text == '\n')
        hold(stream, '\r');
    /*@ assert kept_cr: \forall integer i; 0 <= i < \at(sent_count + stream->held, Pre) ==>
          taken(stream, i) == \at(taken(stream, i), Pre); */
    hold(stream, *text);
    if (*text == '\n' && stream->by_line)
        text_flush(stream);
}

void text_put(text_stream *stream, const char *text) /*@ ghost (unsigned n) */
{
    /*@ loop invariant at: \base_addr(text) == \base_addr(\at(text, Pre)) &&
                           0 <= text - \at(text, Pre) <= n;
        loop invariant unchanged: \forall integer i; 0 <= i <= n ==>
          \at(text, Pre)[i] == \at(\at(text, Pre)[i], Pre);
        loop invariant ok: stream_ok(stream) && lines_handed(stream) && stream->by_line == \at(stream->by_line, Pre);
        loop invariant grown: \let k = text - \at(text, Pre);
          k <= \at(expanded(text, k), Pre) <= 2 * k;
        loop invariant rising: \forall integer i; 0 <= i < text - \at(text, Pre) ==>
          \let k = text - \at(text, Pre);
          0 <= \at(expanded(text, i), Pre) &&
          \at(expanded(text, i) + (text[i] == '\n' ? 2 : 1), Pre) <= \at(expanded(text, k), Pre);
        loop invariant count: \let k = text - \at(text, Pre);
          sent_count + stream->held == \at(sent_count + stream->held + expanded(text, k), Pre);
        loop invariant kept: \forall integer i; 0 <= i < \at(sent_count + stream->held, Pre) ==>
          taken(stream, i) == \at(taken(stream, i), Pre);
        loop invariant put: \forall integer i; 0 <= i < text - \at(text, Pre) ==>
          taken(stream, \at(sent_count + stream->held + expanded(text, i), Pre)) ==
          first_byte(\at(text[i], Pre));
        loop invariant put_lf: \forall integer i; 0 <= i < text - \at(text, Pre) ==>
          \at(text[i], Pre) == '\n' ==>
          taken(stream, \at(sent_count + stream->held + expanded(text, i) + 1, Pre)) == '\n';
        loop assigns text, stream->held, stream->buffer[0 .. 63], sent[0 .. 0x3fffffff],
                     sent_count, dos;
        loop variant n - (text - \at(text, Pre)); */
    for (; *text != '\0'; ++text) {
        //@ assert \at(text, Pre)[text - \at(text, Pre)] != '\0';
        put_character(stream, text);
    }
    //@ assert ended: \at(text, Pre)[text - \at(text, Pre)] == '\0';
    //@ assert whole: text - \at(text, Pre) == n;
}

void text_flush(text_stream *stream)
{
    if (stream->held != 0)
        text_write(stream->buffer, stream->held);
    stream->held = 0;
}
