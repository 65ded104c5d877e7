// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#include "text_stream.h"

// Out of line: its two calls, inlined, would take more of the DOS program's
// room than a call does.
__attribute__((noinline)) static void hold(text_stream &stream, char c)
{
    if (stream.held == sizeof stream.buffer)
        text_flush(stream);
    stream.buffer[stream.held++] = c;
}

void text_put(text_stream &stream, const char *text)
{
    for (; *text != '\0'; ++text) {
        if (*text == '\n')
            hold(stream, '\r');
        hold(stream, *text);
        if (*text == '\n' && stream.by_line)
            text_flush(stream);
    }
}

void text_flush(text_stream &stream)
{
    if (stream.held != 0)
        text_write(stream.buffer, stream.held);
    stream.held = 0;
}
