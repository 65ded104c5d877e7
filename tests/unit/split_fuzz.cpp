// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// libFuzzer target for the DOS command-tail splitter: any tail of up to 127
// bytes, in a buffer of exactly length + 1 bytes, is split without a read or
// write out of bounds (the address sanitizer watches); every argument is a
// string inside the buffer; and a tail the start-up passes (126 characters
// at most) never has more than the 63 arguments it makes room for.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "args.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 127)
        return 0;
    const int most = 64; // one more than the start-up has, to see it unused
    char *text = new char[size + 1];
    memcpy(text, data, size);
    char **arguments = new char *[most];
    int count = split_arguments(text, static_cast<unsigned>(size), arguments, most);
    if (count < 0 || count > most)
        abort();
    for (int i = 0; i < count; ++i) {
        if (arguments[i] < text || arguments[i] > text + size)
            abort();
        if (memchr(arguments[i], '\0', static_cast<size_t>(text + size + 1 - arguments[i])) ==
            nullptr)
            abort();
    }
    if (size <= 126 && count > 63)
        abort();
    delete[] arguments;
    delete[] text;
    return 0;
}
