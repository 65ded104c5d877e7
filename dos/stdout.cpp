// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Standard output: handle 1 as a text stream, line by line on a device
// (the console), held in the buffer for a file or pipe. In C that is also
// C++: Frama-C proves it against the contracts of start.h, text_stream.h
// and the calls'.
#include <stdio.h>
#include <unistd.h>

#include "int21.h"
#include "start.h"
#include "text_stream.h"

text_stream standard_output;

// To handle 1 alone; a failed write of standard output changes nothing for
// the tool.
void text_write(const char *bytes, unsigned count) { write(1, bytes, count); }

void open_standard_output(void) { standard_output.by_line = isatty(1); }

// The tool's texts are lines with no conversion in them: printf hands the
// string to standard output as it stands. Each of its characters is taken in
// order, a CR before each LF and nothing else added, and what was taken
// before is kept; what the stream takes goes to handle 1 alone, by the exit
// at the latest. text_put's ghost argument, the string's length, is counted
// here for the proof alone.
/*@ requires stream_ok(&standard_output) && lines_handed(&standard_output);
    requires \exists integer n; string_of(format, n) &&
      \separated(&standard_output, format + (0 .. n), sent + (0 .. 0x3fffffff), &sent_count) &&
      sent_count + standard_output.held + 2 * n <= 0x3fffffff;
    assigns standard_output, sent[0 .. 0x3fffffff], sent_count, dos;
    ensures \result == 0;
    ensures stream_ok(&standard_output) && lines_handed(&standard_output) &&
      standard_output.by_line == \old(standard_output.by_line);
    ensures \forall integer n; \old(string_of(format, n)) ==>
      sent_count + standard_output.held ==
        \old(sent_count + standard_output.held + expanded(format, n));
    ensures \forall integer i; 0 <= i < \old(sent_count + standard_output.held) ==>
      taken(&standard_output, i) == \old(taken(&standard_output, i));
    ensures \forall integer n; \old(string_of(format, n)) ==> \forall integer i; 0 <= i < n ==>
      \let at = \old(sent_count + standard_output.held + expanded(format, i));
      \old(format[i]) == '\n'
        ? taken(&standard_output, at) == '\r' && taken(&standard_output, at + 1) == '\n'
        : taken(&standard_output, at) == \old(format[i]); */
int printf(const char *format)
{
    /*@ ghost
        unsigned length = 0;
        /@ loop invariant counted: 0 <= length &&
             \forall integer i; 0 <= i < length ==> format[i] != '\0';
           loop invariant within: \exists integer n; string_of(format, n) && length <= n &&
             sent_count + standard_output.held + 2 * n <= 0x3fffffff;
           loop assigns length;
           loop variant 0x3fffffff - length; @/
        while (format[length] != '\0')
            ++length;
    */
    text_put(&standard_output, format) /*@ ghost (length) */;
    return 0;
}

void flush_standard_output(void) { text_flush(&standard_output); }
