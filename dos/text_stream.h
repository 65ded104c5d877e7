// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#ifndef QUILLFEN_DOS_TEXT_STREAM_H
#define QUILLFEN_DOS_TEXT_STREAM_H

#ifndef __cplusplus
#include <stdbool.h> // C's bool, for the proof: the runtime is C++
#endif

// A text stream: each "\n" goes out as CR LF; the bytes are held until the
// buffer is full or, when by_line is set (the console), until a line ends.
typedef struct text_stream {
    bool by_line;
    unsigned char held;
    char buffer[64];
} text_stream;

// The proof's record of every byte handed to text_write, in order, is
// int21.h's sent[0 .. sent_count - 1], of what DOS is handed for standard
// output: the stream's owner hands its bytes to handle 1.
#include "int21.h"

/*@ // Each byte that a stream has taken, in order: those handed on, then
    // those it holds; there are sent_count + held of them. Its value and
    // first_byte's are integers, not chars: WP takes every value of a logic
    // function of a C type to be one of that type, whatever memory it is read
    // from, and a memory WP quantifies over may hold any integer, so a char
    // here would make the hypotheses contradict each other and every goal
    // provable.
    logic integer taken{L}(text_stream *stream, integer i) =
      i < sent_count ? sent[i] : stream->buffer[i - sent_count];

    // How many bytes the first n characters of text become: a "\n" two.
    logic integer expanded{L}(char *text, integer n) =
      n <= 0 ? 0 : expanded(text, n - 1) + (text[n - 1] == '\n' ? 2 : 1);

    // The first byte a character becomes.
    logic integer first_byte(integer c) = c == '\n' ? '\r' : c;

    // text is a string of n characters.
    predicate string_of{L}(char *text, integer n) =
      0 <= n && \valid_read(text + (0 .. n)) && text[n] == '\0' &&
      \forall integer i; 0 <= i < n ==> text[i] != '\0';

    predicate stream_ok(text_stream *stream) = stream->held <= 64;

    // A stream by line holds no LF: each line is handed on as it ends.
    predicate lines_handed(text_stream *stream) =
      stream->by_line ==> \forall integer i; 0 <= i < stream->held ==> stream->buffer[i] != '\n'; */

// Adds a string to the stream: each character in order, a CR before each LF,
// nothing else; what was taken before stays as it was; on a stream by line,
// every line is handed on by the time it is ended.
/*@ requires \valid(stream) && stream_ok(stream) && lines_handed(stream);
    requires string_of(text, n);
    requires \separated(stream, text + (0 .. n), sent + (0 .. 0x3fffffff), &sent_count);
    requires sent_count + stream->held + 2 * n <= 0x3fffffff;
    assigns *stream, sent[0 .. 0x3fffffff], sent_count, dos;
    ensures stream_ok(stream) && lines_handed(stream) && stream->by_line == \old(stream->by_line);
    ensures sent_count + stream->held == \old(sent_count + stream->held + expanded(text, n));
    ensures \forall integer i; 0 <= i < \old(sent_count + stream->held) ==>
      taken(stream, i) == \old(taken(stream, i));
    ensures \forall integer i; 0 <= i < n ==>
      \let at = \old(sent_count + stream->held + expanded(text, i));
      \old(text[i]) == '\n' ? taken(stream, at) == '\r' && taken(stream, at + 1) == '\n'
                            : taken(stream, at) == \old(text[i]); */
void text_put(text_stream *stream, const char *text) /*@ ghost (unsigned n) */;

// Hands everything held to text_write.
/*@ requires \valid(stream) && stream_ok(stream);
    requires \separated(stream, sent + (0 .. 0x3fffffff), &sent_count);
    requires sent_count + stream->held <= 0x3fffffff;
    assigns stream->held, sent[0 .. 0x3fffffff], sent_count, dos;
    ensures stream->held == 0;
    ensures sent_count == \old(sent_count + stream->held);
    ensures \forall integer i; 0 <= i < sent_count ==> taken(stream, i) == \old(taken(stream, i)); */
void text_flush(text_stream *stream);

// Where a stream's bytes go; provided by the stream's owner. Its failures
// are not the stream's concern.
/*@ requires 0 < count <= 0xffff && \valid_read(bytes + (0 .. count - 1));
    requires \separated(bytes + (0 .. count - 1), sent + (0 .. 0x3fffffff), &sent_count);
    requires sent_count + count <= 0x3fffffff;
    assigns sent[sent_count .. sent_count + count - 1], sent_count, dos;
    ensures sent_count == \old(sent_count) + count;
    ensures \forall integer i; 0 <= i < count ==> sent[\old(sent_count) + i] == bytes[i]; */
void text_write(const char *bytes, unsigned count);

#endif
