// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#include "args.h"

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Backslashes are copied as they come; a double quote then takes back the
// half of them that it escapes. `to` never passes `from`, so the arguments
// can be built where the text was.
int split_arguments(char *text, unsigned length, char **argv, int most)
{
    const char *from = text;
    const char *end = text + length;
    char *to = text;
    int count = 0;
    while (count < most) {
        while (from != end && is_blank(*from))
            ++from;
        if (from == end)
            break;
        argv[count++] = to;
        bool quoted = false;
        unsigned backslashes = 0;
        for (; from != end && (quoted || !is_blank(*from)); ++from) {
            if (*from == '\\') {
                ++backslashes;
                *to++ = '\\';
                continue;
            }
            if (*from != '"') {
                *to++ = *from;
            } else {
                to -= (backslashes + 1) / 2;
                if (backslashes % 2 == 1) {
                    *to++ = '"';
                } else if (quoted && from + 1 != end && from[1] == '"') {
                    *to++ = '"'; // "" inside quotes: one quote, still quoted
                    ++from;
                } else {
                    quoted = !quoted;
                }
            }
            backslashes = 0;
        }
        if (from != end)
            ++from; // the blank that ended the argument, before it is overwritten
        *to++ = '\0';
    }
    return count;
}
