// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#include "args.h"

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

int split_arguments(char *text, unsigned length, char **argv, int most)
{
    unsigned from = 0; // the next character to read; never behind `to`
    unsigned to = 0;   // where the next character of an argument goes
    int count = 0;
    for (;;) {
        while (from < length && is_blank(text[from]))
            ++from;
        if (from == length || count == most)
            return count;
        argv[count++] = text + to;
        bool quoted = false;
        while (from < length && (quoted || !is_blank(text[from]))) {
            unsigned backslashes = 0;
            while (from < length && text[from] == '\\') {
                ++backslashes;
                ++from;
            }
            if (from < length && text[from] == '"') {
                for (unsigned i = backslashes / 2; i > 0; --i)
                    text[to++] = '\\';
                ++from;
                if (backslashes % 2 == 1) {
                    text[to++] = '"';
                } else if (quoted && from < length && text[from] == '"') {
                    text[to++] = '"';
                    ++from;
                    quoted = false;
                } else {
                    quoted = !quoted;
                }
            } else {
                for (; backslashes > 0; --backslashes)
                    text[to++] = '\\';
                if (from < length && (quoted || !is_blank(text[from])))
                    text[to++] = text[from++];
            }
        }
        text[to++] = '\0';
        if (from < length)
            ++from; // the blank that ended the argument
    }
}
