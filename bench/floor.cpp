// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// The floor that bench/run times each build against: the image opened as
// the tool opens it and read in the same 512-byte blocks, and nothing else.
// What is left of the tool's time beyond this is its own.

#include <fcntl.h>

#if defined(_WIN32)
#include <io.h>
#include <share.h>
static int open_image(const char *path) { return _sopen(path, _O_RDWR | _O_BINARY, _SH_DENYWR); }
#define read _read
#elif defined(__MSDOS__)
#include <unistd.h>
static int open_image(const char *path) { return open(path, O_RDWR | O_BINARY); }
#else
#include <unistd.h>
static int open_image(const char *path) { return open(path, O_RDWR | O_NOCTTY); }
#endif

static unsigned char block[512];

int main(int argc, char **argv)
{
    int image = argc == 2 ? open_image(argv[1]) : -1;
    if (image == -1)
        return 3;
    while (read(image, block, sizeof block) > 0)
        ;
    return 0;
}
