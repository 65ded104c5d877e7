// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// The two functions GCC may call on its own to fill or copy memory. The
// toolchain keeps GCC from turning these very loops into calls to themselves.

extern "C" void *memset(void *destination, int value, __SIZE_TYPE__ count)
{
    unsigned char *to = static_cast<unsigned char *>(destination);
    while (count--)
        *to++ = static_cast<unsigned char>(value);
    return destination;
}

extern "C" void *memcpy(void *destination, const void *source, __SIZE_TYPE__ count)
{
    unsigned char *to = static_cast<unsigned char *>(destination);
    const unsigned char *from = static_cast<const unsigned char *>(source);
    while (count--)
        *to++ = *from++;
    return destination;
}
