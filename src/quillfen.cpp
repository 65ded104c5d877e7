// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Every build compiles this one file: the host (POSIX), the 32-bit Windows
// console program and the real-mode DOS program. What differs between them
// (how the image is opened, its position queried and a block of it summed)
// is the #if below and nothing else. What the tool does with the image once
// it is open is check_and_repair.c, in C that is also C++, which Frama-C
// proves against the contracts of platform_contracts.c: the calls of the
// #if, as the proof takes them. Each build's types and the block are
// build_types.h, which the proof reads as well.

#include <fcntl.h>
#include <stdio.h>

#include "build_types.h"

#if defined(_WIN32)
#include <io.h>
#include <share.h>
#include <string.h>
#include <windows.h>

// The argument vector is the runtime's split of the command line and no
// more: a name such as *.bin reaches the open as it stands.
extern "C" {
int _dowildcard = 0;
}

// Whether standard output is the file at path (the same volume and index):
// what the tool prints would then go into the image at exit. It is asked
// before the open, which fails where the redirection holds the image for
// writing (and the banner would still go into it), through a handle that
// asks for no access, which no sharing mode refuses. Wine cannot say which
// file a standard output is that a Linux program opened: that one counts as
// another file.
static bool is_standard_output(const char *path)
{
    BY_HANDLE_FILE_INFORMATION output, named;
    HANDLE handle = (HANDLE)_get_osfhandle(1);
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &output))
        return false;
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool same = GetFileInformationByHandle(file, &named) &&
                named.dwVolumeSerialNumber == output.dwVolumeSerialNumber &&
                named.nFileIndexHigh == output.nFileIndexHigh &&
                named.nFileIndexLow == output.nFileIndexLow;
    CloseHandle(file);
    return same;
}

// Others may read the image while it is repaired; nobody may write it. Only
// a disk file without the read-only attribute is an image: a console, NUL, a
// port or a pipe has no end to check the reads against, and the attribute is
// refused even where the system would let the open through (Wine run by
// root). Where standard output is the image, nothing is opened, and standard
// output is closed, so that the banner is not written into it at exit.
static int open_image(const char *path)
{
    if (is_standard_output(path)) {
        _close(1);
        return -1;
    }
    int image = _sopen(path, _O_RDWR | _O_BINARY, _SH_DENYWR);
    if (image == -1)
        return -1;
    HANDLE file = (HANDLE)_get_osfhandle(image);
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(file) != FILE_TYPE_DISK ||
        (GetFileInformationByHandle(file, &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0))
        return -1;
    return image;
}

// A 32-bit query would wrap past 4 GiB and name the wrong byte; a position
// beyond what _lseek can reach fails instead.
static file_position query_position(int image, int origin)
{
    __int64 position = _lseeki64(image, 0, origin);
    return position > 0x7fffffff ? -1 : (file_position)position;
}
#define read _read
#define lseek _lseek
#define write _write

// Sum of the first count bytes of the block, modulo 256: the contract of
// platform_contracts.c, which the proof takes on trust and the differential
// test checks. The processor may be a Pentium Pro, with no vector unit to
// add bytes side by side, so a 32-bit word takes four at a time: its even
// bytes, masked, go into two 16-bit lanes that 512 bytes cannot overflow,
// and the whole word into a second sum; the odd bytes are what the first
// sum lacks of the second.
static unsigned char sum_of(block_count count)
{
    unsigned int all = 0;
    unsigned int even = 0;
    block_count i = 0;
    for (; i + 4 <= count; i += 4) {
        unsigned int word;
        memcpy(&word, block + i, sizeof word);
        all += word;
        even += word & 0x00ff00ffu;
    }
    unsigned int odd = all - even; // bytes 1 and 3, shifted up by 8
    unsigned int sum = even + (even >> 16) + (odd >> 8) + (odd >> 24);
    for (; i < count; ++i)
        sum += block[i];
    return (unsigned char)sum;
}

#elif defined(__MSDOS__)
#include <unistd.h>

// Compatibility sharing mode; a long file name where the DOS offers them; a
// file with the read-only attribute refused (the runtime's open). Only a
// file is an image: a device (NUL, CON, a port, CLOCK$) has no end to check
// the reads against, and CON would wait for the keyboard.
static int open_image(const char *path)
{
    int image = open(path, O_RDWR | O_BINARY);
    return image != -1 && isatty(image) ? -1 : image;
}
static file_position query_position(int image, int origin) { return lseek(image, 0, origin); }

// The sum of a block: the assembly, and the model of it that the proof
// reads in its place.
#include "dos_sum.c"

#else
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// Standard output is written out at exit, after the repair; three things it
// could do to a run are settled here. A pipe that nobody reads would end the
// process by SIGPIPE and change its status. An image opened as descriptor 0,
// 1 or 2 (because the caller closed that one) would take in the banner: it is
// moved above them, and the low descriptor is left closed as it was. And
// where standard output is the image itself (appended to it), it is closed,
// so that the banner is not written into the image, and the image refused.
//
// Only a regular file is an image: a FIFO, a socket, a terminal or another
// device has no end that the reads could be checked against, and a FIFO
// opened for reading and writing never gives one. Such a file is refused
// before it is opened, since an open alone can act on it (it lets a FIFO's
// waiting writer through, whose bytes would be lost). What is opened is
// asked again, in case the name came to mean another file in between: the
// open takes it at once (O_NONBLOCK, which a regular file ignores: a serial
// line would wait for its carrier), and it is refused before anything is
// read. So is a file whose mode lets nobody write it, which root could open
// all the same: the read-only attribute of Windows and DOS, refused for
// every user.
static bool is_image(const struct stat &file)
{
    return S_ISREG(file.st_mode) && (file.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Whether the file is refused. Standard output is asked first, since the
// banner and the line would go into a file that is refused for any reason.
static bool refused(const struct stat &file)
{
    struct stat output;
    if (fstat(1, &output) == 0 && output.st_dev == file.st_dev && output.st_ino == file.st_ino) {
        close(1);
        return true;
    }
    return !is_image(file);
}

static int open_image(const char *path)
{
    signal(SIGPIPE, SIG_IGN);
    struct stat image;
    if (stat(path, &image) == 0 && refused(image))
        return -1;
    int descriptor = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (descriptor >= 0 && descriptor <= 2) {
        int moved = fcntl(descriptor, F_DUPFD, 3);
        close(descriptor);
        descriptor = moved;
    }
    if (descriptor == -1 || fstat(descriptor, &image) != 0 || refused(image))
        return -1;
    return descriptor;
}
static file_position query_position(int image, int origin) { return lseek(image, 0, origin); }

#include "portable_sum.c"
#endif

#include "check_and_repair.c"

// The image is never closed here: the system closes it when the process
// ends, and the one byte of a repair has been handed to it by then.
int main(int argc, char **argv)
{
    printf("Quillfen v" QUILLFEN_VERSION "\n"
           "by the Quillfen developers\n"
           "\n");
    if (argc != 2) {
        printf("No dang filename specified.\n");
        return 2;
    }

    int image = open_image(argv[1]);
    if (image == -1) {
        printf("Can't open the stupid file for writing.\n");
        return 3;
    }
    return check_and_repair(image);
}
