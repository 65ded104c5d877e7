// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Standard output: handle 1 as a text stream, line by line on a device
// (the console), held in the buffer for a file or pipe. In C that is also
// C++: Frama-C proves it against the contracts of start.h, text_stream.h
// and the calls', but printf, which hands its text to the stream as it
// stands (text_put's contract takes the text's length, which printf is not
// given).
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

#ifndef __FRAMAC__
int printf(const char *format)
{
    text_put(&standard_output, format);
    return 0;
}
#endif

void flush_standard_output(void) { text_flush(&standard_output); }
