// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Preloaded into a POSIX build by the tests: fails the moves of the file
// pointer on the image (any descriptor above standard error) that no file
// system sees, those from the origin that QUILLFEN_FAULT gives as lseek
// numbers it: 0 (SEEK_SET), 1 (SEEK_CUR) or 2 (SEEK_END). A fault that was
// named but never made ends the process with status 99, so that a test
// cannot pass without it. Where QUILLFEN_LOG names a file, each such move is
// added to it as a line, "lseek DESCRIPTOR ORIGIN OFFSET -> RESULT" (ORIGIN
// set, cur or end; RESULT the new position or the error's name, EIO for a
// fault), in its place among the lines that the file system below logs there.
//
// Where no file system can log (no FUSE mount for an ordinary user), and
// QUILLFEN_LOG_CALLS is set as well, the library logs the program's own
// calls on its files in the file system's words (faults/failing_fs.py):
// open (open64, openat, creat) with its flags, read and write with the
// offset they start at, ftruncate, fsync and close, each once it returned.

// Each call is defined here under its own name and its 64-bit twin's, so
// the build's flags must not rename one into the other: Debian builds a
// 32-bit machine's code with 64-bit offsets and times (-D_FILE_OFFSET_BITS=64
// -D_TIME_BITS=64 on armhf), which would define lseek64 twice.
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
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

// Opened and closed for each line, so that the program never sees a
// descriptor of the log's; by the C library's own calls, not the ones here.
void add_line(const char *line, int length)
{
    static auto real_open = next<int (*)(const char *, int, ...)>("open");
    static auto real_write = next<ssize_t (*)(int, const void *, size_t)>("write");
    static auto real_close = next<int (*)(int)>("close");
    int out = real_open(getenv("QUILLFEN_LOG"), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (out >= 0) {
        // A line the log did not take is missing from it, which its reader
        // finds; there is no one here to tell.
        ssize_t written = real_write(out, line, static_cast<size_t>(length));
        (void)written;
        real_close(out);
    }
}

// The files the program opened, by descriptor, for the lines of its calls.
const int most_files = 64;
char *paths[most_files];

bool logs_calls() { return getenv("QUILLFEN_LOG") != nullptr && getenv("QUILLFEN_LOG_CALLS"); }

const char *path_of(int descriptor)
{
    return descriptor >= 0 && descriptor < most_files ? paths[descriptor] : nullptr;
}

void name_file(int descriptor, const char *path)
{
    if (descriptor >= 0 && descriptor < most_files) {
        free(paths[descriptor]);
        paths[descriptor] = path != nullptr ? strdup(path) : nullptr;
    }
}

// One call's line: WHAT (the operation and its fields, the path first),
// then its result, or the name of its error.
void log_call(const char *what, long long result, int error)
{
    char line[600];
    int length = result < 0 ? snprintf(line, sizeof line, "%s -> %s\n", what, strerrorname_np(error))
                            : snprintf(line, sizeof line, "%s -> %lld\n", what, result);
    if (length > 0 && length < static_cast<int>(sizeof line))
        add_line(line, length);
}

// A move of the file pointer on one of the program's descriptors, whether
// or not its calls are logged; errno is the program's again afterwards.
void log_move(int descriptor, long long offset, int origin, long long result)
{
    static const char *const origins[] = {"set", "cur", "end"};
    if (getenv("QUILLFEN_LOG") == nullptr || descriptor <= 2)
        return;
    int saved = errno;
    char what[80];
    snprintf(what, sizeof what, "lseek %d %s %lld", descriptor,
             origin >= 0 && origin <= 2 ? origins[origin] : "?", offset);
    log_call(what, result, saved);
    errno = saved;
}

void log_open(const char *path, int flags, int descriptor, bool creates)
{
    if (!logs_calls())
        return;
    int saved = errno;
    static const char *const access[] = {"rdonly", "wronly", "rdwr", "access3"};
    char what[520];
    snprintf(what, sizeof what, "%s \"%s\" %s%s%s%s%s", creates ? "create" : "open", path,
             access[flags & O_ACCMODE], flags & O_APPEND ? "|append" : "",
             flags & O_CREAT ? "|creat" : "", flags & O_EXCL ? "|excl" : "",
             flags & O_TRUNC ? "|trunc" : "");
    log_call(what, descriptor, saved);
    name_file(descriptor, path);
    errno = saved;
}

// A read or write, from OFFSET, where the descriptor is one of the program's files.
void log_transfer(const char *kind, int descriptor, long long offset, size_t size, ssize_t result)
{
    if (!logs_calls() || path_of(descriptor) == nullptr)
        return;
    int saved = errno;
    char what[560];
    snprintf(what, sizeof what, "%s \"%s\" %lld %zu", kind, path_of(descriptor), offset, size);
    log_call(what, result, saved);
    errno = saved;
}

void log_other(const char *kind, int descriptor, const char *fields, long long result)
{
    if (!logs_calls() || path_of(descriptor) == nullptr)
        return;
    int saved = errno;
    char what[560];
    snprintf(what, sizeof what, "%s \"%s\"%s", kind, path_of(descriptor), fields);
    log_call(what, result, saved);
    errno = saved;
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

// The program's own calls, logged where QUILLFEN_LOG_CALLS asks for them.
// open is open64 where off_t has 64 bits.
namespace
{
// A mode comes only with O_CREAT or O_TMPFILE.
mode_t mode_of(int flags, va_list rest)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(rest, mode_t) : 0;
}
} // namespace

#define QUILLFEN_OPEN(name)                                                                        \
    extern "C" int name(const char *path, int flags, ...)                                          \
    {                                                                                              \
        static auto real = next<int (*)(const char *, int, ...)>(#name);                           \
        va_list rest;                                                                              \
        va_start(rest, flags);                                                                     \
        mode_t mode = mode_of(flags, rest);                                                        \
        va_end(rest);                                                                              \
        int descriptor = real(path, flags, mode);                                                  \
        log_open(path, flags, descriptor, false);                                                  \
        return descriptor;                                                                         \
    }
QUILLFEN_OPEN(open)
QUILLFEN_OPEN(open64)

extern "C" int openat(int directory, const char *path, int flags, ...)
{
    static auto real = next<int (*)(int, const char *, int, ...)>("openat");
    va_list rest;
    va_start(rest, flags);
    mode_t mode = mode_of(flags, rest);
    va_end(rest);
    int descriptor = real(directory, path, flags, mode);
    log_open(path, flags, descriptor, false);
    return descriptor;
}

extern "C" int creat(const char *path, mode_t mode)
{
    static auto real = next<int (*)(const char *, mode_t)>("creat");
    int descriptor = real(path, mode);
    log_open(path, O_WRONLY | O_CREAT | O_TRUNC, descriptor, true);
    return descriptor;
}

// Where the call starts: the position before it, asked of the real lseek.
long long position(int descriptor)
{
    static auto real = next<off64_t (*)(int, off64_t, int)>("lseek64");
    return path_of(descriptor) != nullptr && logs_calls() ? real(descriptor, 0, SEEK_CUR) : -1;
}

extern "C" ssize_t read(int descriptor, void *buffer, size_t size)
{
    static auto real = next<ssize_t (*)(int, void *, size_t)>("read");
    long long at = position(descriptor);
    ssize_t result = real(descriptor, buffer, size);
    log_transfer("read", descriptor, at, size, result);
    return result;
}

extern "C" ssize_t write(int descriptor, const void *buffer, size_t size)
{
    static auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    long long at = position(descriptor);
    ssize_t result = real(descriptor, buffer, size);
    log_transfer("write", descriptor, at, size, result);
    return result;
}

namespace
{
// A truncation, once made, with the length asked for.
int truncated(int descriptor, long long length, int result)
{
    char fields[32];
    snprintf(fields, sizeof fields, " %lld", length);
    log_other("truncate", descriptor, fields, result);
    return result;
}
} // namespace

extern "C" int ftruncate(int descriptor, off_t length)
{
    static auto real = next<int (*)(int, off_t)>("ftruncate");
    return truncated(descriptor, length, real(descriptor, length));
}

extern "C" int ftruncate64(int descriptor, off64_t length)
{
    static auto real = next<int (*)(int, off64_t)>("ftruncate64");
    return truncated(descriptor, length, real(descriptor, length));
}

extern "C" int fsync(int descriptor)
{
    static auto real = next<int (*)(int)>("fsync");
    int result = real(descriptor);
    log_other("fsync", descriptor, "", result);
    return result;
}

extern "C" int close(int descriptor)
{
    static auto real = next<int (*)(int)>("close");
    log_other("release", descriptor, "", 0);
    int result = real(descriptor);
    name_file(descriptor, nullptr);
    return result;
}

// A descriptor that F_DUPFD makes names the same file; the program moves
// the image above standard error so. Its fcntl is fcntl64 where off_t has
// 64 bits, and __fcntl_time64 where time_t has too (32-bit machines).
namespace
{
int duplicating(int (*real)(int, int, ...), int descriptor, int command, va_list rest)
{
    long argument = va_arg(rest, long);
    int result = real(descriptor, command, argument);
    if ((command == F_DUPFD || command == F_DUPFD_CLOEXEC) && result >= 0 && logs_calls())
        name_file(result, path_of(descriptor));
    return result;
}
} // namespace

#define QUILLFEN_FCNTL(name)                                                                       \
    extern "C" int name(int descriptor, int command, ...)                                          \
    {                                                                                              \
        static auto real = next<int (*)(int, int, ...)>(#name);                                    \
        va_list rest;                                                                              \
        va_start(rest, command);                                                                   \
        int result = duplicating(real, descriptor, command, rest);                                 \
        va_end(rest);                                                                              \
        return result;                                                                             \
    }
QUILLFEN_FCNTL(fcntl)
QUILLFEN_FCNTL(fcntl64)
QUILLFEN_FCNTL(__fcntl_time64)
