// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Preloaded into the host build by the tests: fails one system call on the
// image (any descriptor above standard error) as QUILLFEN_FAULT names it, so
// that the tool's answer to a failed read, position query, seek or write can
// be seen. Standard output keeps working.

#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{

bool fault_is(const char *name)
{
    const char *fault = getenv("QUILLFEN_FAULT");
    return fault != nullptr && strcmp(fault, name) == 0;
}

template <typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int reads = 0;

} // namespace

extern "C" ssize_t read(int descriptor, void *buffer, size_t count)
{
    static auto real = next<ssize_t (*)(int, void *, size_t)>("read");
    if (descriptor > 2) {
        ++reads;
        if ((fault_is("first_read") && reads == 1) || (fault_is("later_read") && reads == 2)) {
            errno = EIO;
            return -1;
        }
        ssize_t got = real(descriptor, buffer, count);
        if (got == 0 && fault_is("last_read")) {
            errno = EIO;
            return -1;
        }
        return got;
    }
    return real(descriptor, buffer, count);
}

extern "C" off_t lseek(int descriptor, off_t offset, int origin)
{
    static auto real = next<off_t (*)(int, off_t, int)>("lseek");
    if (descriptor > 2 && ((fault_is("position") && origin == SEEK_CUR) ||
                           (fault_is("seek") && origin == SEEK_SET))) {
        errno = EIO;
        return -1;
    }
    return real(descriptor, offset, origin);
}

extern "C" off_t lseek64(int descriptor, off_t offset, int origin)
{
    return lseek(descriptor, offset, origin);
}

extern "C" ssize_t write(int descriptor, const void *buffer, size_t count)
{
    static auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    if (descriptor > 2 && fault_is("write")) {
        errno = EIO;
        return -1;
    }
    if (descriptor > 2 && fault_is("short_write"))
        return 0;
    return real(descriptor, buffer, count);
}
