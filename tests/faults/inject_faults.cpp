// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Preloaded into a POSIX build by the tests: fails the moves of the file
// pointer on the image (any descriptor above standard error) that no file
// system sees, as QUILLFEN_FAULT names them: "position" (from the current
// position), "seek" (from the start), "end" (from the end). A fault that was
// named but never made ends the process with status 99, so that a test
// cannot pass without it. Where QUILLFEN_LOG names a file, each such move is
// added to it as a line, "lseek DESCRIPTOR ORIGIN OFFSET -> RESULT" (ORIGIN
// set, cur or end; RESULT the new position or EIO), in its place among the
// lines that the file system below logs there.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{

const char *fault() { return getenv("QUILLFEN_FAULT"); }

bool made = false;

// Whether this move of the pointer is the one to fail.
bool fails(int descriptor, int origin)
{
    static const char *const names[] = {"seek", "position", "end"}; // SEEK_SET, _CUR, _END
    if (descriptor <= 2 || fault() == nullptr || origin < 0 || origin > 2 ||
        strcmp(fault(), names[origin]) != 0)
        return false;
    made = true;
    errno = EIO;
    return true;
}

// Opened and closed for each line, so that the program never sees a
// descriptor of the log's; errno is the program's again afterwards.
void log_move(int descriptor, long long offset, int origin, long long result)
{
    static const char *const origins[] = {"set", "cur", "end"};
    const char *log = getenv("QUILLFEN_LOG");
    if (log == nullptr || descriptor <= 2)
        return;
    int saved = errno;
    char line[128];
    int length = result < 0 ? snprintf(line, sizeof line, "lseek %d %s %lld -> EIO\n", descriptor,
                                       origin >= 0 && origin <= 2 ? origins[origin] : "?", offset)
                            : snprintf(line, sizeof line, "lseek %d %s %lld -> %lld\n",
                                       descriptor, origin >= 0 && origin <= 2 ? origins[origin] : "?",
                                       offset, result);
    int out = open(log, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (out >= 0) {
        if (write(out, line, static_cast<size_t>(length)) != length)
            length = 0;
        close(out);
    }
    errno = saved;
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
    off_t result = fails(descriptor, origin) ? -1 : real(descriptor, offset, origin);
    log_move(descriptor, offset, origin, result);
    return result;
}

extern "C" off64_t lseek64(int descriptor, off64_t offset, int origin)
{
    static auto real = next<off64_t (*)(int, off64_t, int)>("lseek64");
    off64_t result = fails(descriptor, origin) ? -1 : real(descriptor, offset, origin);
    log_move(descriptor, offset, origin, result);
    return result;
}
