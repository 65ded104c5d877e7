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

// Function 4400h: BX = handle; DX = device information, bit 7 set for a
// device. A failed call counts as a file.
static bool is_device(int handle)
{
    dos_registers registers = {0x4400, static_cast<unsigned short>(handle), 0, 0, 0};
    return int21(registers) == 0 && (registers.dx & 0x80) != 0;
}

// A failed write of standard output changes nothing for the tool.
void text_write(const char *bytes, unsigned count) { write(1, bytes, count); }

void open_standard_output() { standard_output.by_line = is_device(1); }

int printf(const char *format, ...)
{
    text_put(standard_output, format);
    return 0;
}

void flush_standard_output() { text_flush(standard_output); }
