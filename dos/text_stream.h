// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#ifndef QUILLFEN_DOS_TEXT_STREAM_H
#define QUILLFEN_DOS_TEXT_STREAM_H

// A text stream: each "\n" goes out as CR LF; the bytes are held until the
// buffer is full or, when by_line is set (the console), until a line ends.
struct text_stream {
    bool by_line;
    unsigned char held;
    char buffer[64];
};

// Adds a string to the stream.
void text_put(text_stream &stream, const char *text);

// Hands everything held to text_write.
void text_flush(text_stream &stream);

// Where a stream's bytes go; provided by the stream's owner. Its failures
// are not the stream's concern.
void text_write(const char *bytes, unsigned count);

#endif
