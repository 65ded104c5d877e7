// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Standard output: handle 1 as a text stream, line by line on a device
// (the console), held in the buffer for a file or pipe.
#include <stdio.h>
#include <unistd.h>

#include "int21.h"
#include "start.h"
#include "text_stream.h"

static text_stream standard_output;

// A failed write of standard output changes nothing for the tool.
void text_write(const char *bytes, unsigned count) { write(1, bytes, count); }

void open_standard_output() { standard_output.by_line = isatty(1); }

int printf(const char *format)
{
    text_put(&standard_output, format);
    return 0;
}

void flush_standard_output() { text_flush(&standard_output); }
