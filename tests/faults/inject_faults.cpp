// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Preloaded into a POSIX build by the tests: fails the moves of the file
// pointer on the image (any descriptor above standard error) that no file
// system sees, those from the origin that QUILLFEN_FAULT gives as lseek
// numbers it: 0 (SEEK_SET), 1 (SEEK_CUR) or 2 (SEEK_END). A fault that was
// named but never made ends the process with status 99, so that a test
// cannot pass without it.

#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{

const char *fault() { return getenv("QUILLFEN_FAULT"); }

bool made = false;

// Whether this move of the pointer is the one to fail.
bool fails(int descriptor, int origin)
{
    if (descriptor <= 2 || fault() == nullptr || fault()[0] != '0' + origin || fault()[1] != '\0')
        return false;
    made = true;
    errno = EIO;
    return true;
}

template <typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

__attribute__((destructor)) void check_made()
{
    if (fault() != nullptr && !made)
        _exit(99);
}

} // namespace

// A build with 64-bit positions calls lseek64 on a 32-bit machine and lseek
// on a 64-bit one; each keeps its own offset type.
extern "C" off_t lseek(int descriptor, off_t offset, int origin)
{
    static auto real = next<off_t (*)(int, off_t, int)>("lseek");
    return fails(descriptor, origin) ? -1 : real(descriptor, offset, origin);
}

extern "C" off64_t lseek64(int descriptor, off64_t offset, int origin)
{
    static auto real = next<off64_t (*)(int, off64_t, int)>("lseek64");
    return fails(descriptor, origin) ? -1 : real(descriptor, offset, origin);
}
