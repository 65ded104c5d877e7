// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// What Frama-C reads, after platform_contracts.c's contracts of the reads,
// queries, seek and write, for the calls that each build's open and
// position query make: each call's contract from its documented behaviour,
// written once, and then the build's own file of them (open_posix.c,
// open_windows.c or open_dos.c), which WP proves against these. Only what
// the tool uses is declared, with the values the system's headers give.
// What a call does to the file system is kept where the open's contract
// needs it: which opens were made and with which flags, what a status
// query answered, and whether standard output was closed.

#if defined(_WIN32)
// The Microsoft C runtime (MSVCRT) and Win32. A handle is the number the
// runtime keeps for it, which the tool never looks into: the proof takes
// it as an integer, as _get_osfhandle returns it.
#define NULL 0
#define _O_RDWR 0x0002
#define _O_APPEND 0x0008
#define _O_CREAT 0x0100
#define _O_TRUNC 0x0200
#define _O_BINARY 0x8000
#define _O_ACCMODE 0x0003
#define _SH_DENYRW 0x10
#define _SH_DENYWR 0x20
#define _SH_DENYRD 0x30
#define _SH_DENYNO 0x40
#define FILE_TYPE_DISK 0x0001
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#define OPEN_EXISTING 3
typedef long HANDLE;
typedef int BOOL;
typedef unsigned long DWORD;
#define INVALID_HANDLE_VALUE ((HANDLE)-1)
typedef struct {
    DWORD dwFileAttributes;
    DWORD dwVolumeSerialNumber;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION;

//@ ghost int open_share;   // the sharing mode of the latest _sopen
//@ ghost int named_opened; // CreateFileA gave a handle of the name, and
//@ ghost int named_access; // with which access
//@ ghost int named_disposition; // and disposition

/*@ // What the system holds, fixed for the run: the handle behind each of
    // the runtime's descriptors, each handle's file type, whether its
    // file's information can be had, and that information; and whether
    // CreateFileA opens the image's name (it names an existing file, and a
    // handle that asks for no access is refused by no sharing mode), and
    // the handle it gives.
    axiomatic Handles {
      logic integer os_handle(integer descriptor);
      logic integer file_type(integer handle);
      predicate information_given(integer handle);
      logic integer attributes(integer handle);
      logic integer volume(integer handle);
      logic integer index_high(integer handle);
      logic integer index_low(integer handle);
      logic integer named_handle;
      predicate name_opens;
    }

    // Standard output is a disk file, and the file of the image's name.
    predicate output_is_named =
      file_type(os_handle(1)) == FILE_TYPE_DISK && information_given(os_handle(1)) &&
      name_opens && information_given(named_handle) &&
      volume(named_handle) == volume(os_handle(1)) &&
      index_high(named_handle) == index_high(os_handle(1)) &&
      index_low(named_handle) == index_low(os_handle(1));

    // How the image is opened: for reading and writing, never created,
    // cut or appended to, and nobody else may write it meanwhile.
*/
// (Written as macros, so that WP's simplifier computes the flags' bits.)
#define open_as_asked                                                                  \
    ((open_flags & _O_ACCMODE) == _O_RDWR &&                                            \
     (open_flags & (_O_CREAT | _O_TRUNC | _O_APPEND)) == 0 && (open_flags & _O_BINARY) != 0 && \
     open_share == _SH_DENYWR)
#define at_start (opens == 0 && output_closed == 0 && named_opened == 0)
#define OPEN_RECORDS open_share, named_opened, named_access, named_disposition

/*@ // The handle behind a descriptor, -1 (INVALID_HANDLE_VALUE) if none.
    assigns \nothing;
    ensures \result == os_handle(descriptor);
*/
long _get_osfhandle(int descriptor);

/*@ assigns \nothing;
    ensures \result == file_type(handle);
*/
DWORD GetFileType(HANDLE handle);

/*@ // Nonzero, with the file's information, where it can be had.
    requires \valid(information);
    assigns *information;
    ensures \result != 0 <==> information_given(handle);
    ensures \result != 0 ==> information->dwFileAttributes == attributes(handle) &&
            information->dwVolumeSerialNumber == volume(handle) &&
            information->nFileIndexHigh == index_high(handle) &&
            information->nFileIndexLow == index_low(handle);
*/
BOOL GetFileInformationByHandle(HANDLE handle, BY_HANDLE_FILE_INFORMATION *information);

/*@ // A handle of the file the name names, or INVALID_HANDLE_VALUE.
    assigns named_opened, named_access, named_disposition;
    ensures named_access == access && named_disposition == disposition;
    ensures disposition == OPEN_EXISTING ==> (\result != INVALID_HANDLE_VALUE <==> name_opens);
    ensures \result == INVALID_HANDLE_VALUE || \result == named_handle;
    ensures named_opened <==> \result != INVALID_HANDLE_VALUE || \old(named_opened);
*/
HANDLE CreateFileA(const char *name, DWORD access, DWORD share, void *security,
                   DWORD disposition, DWORD flags, HANDLE model);

//@ assigns \nothing;
BOOL CloseHandle(HANDLE handle);

/*@ // A descriptor of the file, its pointer at the first byte, or -1.
    assigns opens, open_flags, open_share, pointer;
    ensures opens == \old(opens) + 1 && open_flags == flags && open_share == share;
    ensures \result >= -1;
    ensures \result >= 0 ==> pointer == 0;
*/
int _sopen(const char *path, int flags, int share);

/*@ assigns output_closed;
    ensures descriptor == 1 ==> output_closed == 1;
    ensures descriptor != 1 ==> output_closed == \old(output_closed);
*/
int _close(int descriptor);

/*@ // Where the pointer is, or the image's length, in 64 bits, or -1.
    requires offset == 0 && (origin == SEEK_CUR || origin == SEEK_END);
    assigns pointer, queries, pointer_answer, length_answer, seeks, sought;
    ensures queries == \old(queries) + 1 && seeks == \old(seeks) && sought == \old(sought);
    ensures \result >= -1;
    ensures \result != -1 ==> pointer == \result;
    ensures origin == SEEK_CUR ==> pointer_answer == \result &&
            (\result == -1 || \result == \old(pointer)) && length_answer == \old(length_answer);
    ensures origin == SEEK_END ==> length_answer == \result &&
            (\result == -1 || \result == image_length) && pointer_answer == \old(pointer_answer);
*/
__int64 _lseeki64(int descriptor, __int64 offset, int origin);

/*@ // The name of the image: the open's contract above takes the file it
    // names to be the image.
    predicate names_image(char *name) = \true;
*/

#include "open_windows.c"

#elif defined(__MSDOS__)
// The DOS runtime's open and isatty, as dos/include declares them (and
// dos/proofs proves them against INT 21h).
#define O_RDWR 2
#define O_BINARY 0x8000
#define O_ACCMODE 3
// (Written as macros, so that WP's simplifier computes the flags' bits.)
#define open_as_asked ((open_flags & O_ACCMODE) == O_RDWR)
// It starts with handles 0 to 2 in use: the DOS start fills them.
#define at_start (opens == 0 && output_closed == 0 && in_use_to(2))
#define OPEN_RECORDS open_flags, SYSTEM_STATE

// The runtime's open as the tool takes it, with the tool's one assumption of
// it, of the name: its contract, which the runtime's proof proves of
// dos/open.cpp through the runtime's own contract and INT 21h's.
#include "dos_open_contract.h"
/*@ // The name of the image: the file it names is the image, under 2 GiB
    // (dos_open_contract.h).
    predicate names_image(char *name) = image_named_at(offset_in_group(name));
*/

// isatty's contract is the runtime's own, which its proof proves of
// dos/isatty.cpp against INT 21h's.
#include "../dos/include/isatty.h"

#include "open_dos.c"

#else
// POSIX, with Linux's values.
#define O_ACCMODE 03
#define O_RDWR 02
#define O_CREAT 0100
#define O_NOCTTY 0400
#define O_TRUNC 01000
#define O_APPEND 02000
#define O_NONBLOCK 04000
#define F_DUPFD 0
// The bits of a file's mode (S_ISREG, S_IWUSR...) are those of Frama-C's
// sys/types.h, which build_types.h includes.
#define SIGPIPE 13
struct stat {
    unsigned long long st_dev;
    unsigned long long st_ino;
    unsigned int st_mode;
};
typedef void (*signal_handler)(int);
//@ assigns \nothing;
void ignore_signal(int number);
#define SIG_IGN ignore_signal

// What the latest stat or fstat that answered told of a file other than
// standard output (told_of: the descriptor asked, -1 for a name, -2 while
// none has).
//@ ghost int told_of;
//@ ghost unsigned int told_mode;
//@ ghost unsigned long long told_device;
//@ ghost unsigned long long told_inode;
/*@ // Standard output as the process was started with it: whether
    // descriptor 1 is open, and its file's device and inode.
    axiomatic Output {
      predicate output_open;
      logic integer output_device;
      logic integer output_inode;
    }
    // The image's name as the file system holds it: whether stat can give
    // its status, and the mode it gives.
    axiomatic Name {
      predicate name_stats;
      logic integer name_mode;
    }
*/

// (Written as macros, so that WP's simplifier computes the flags' bits.)
#define open_as_asked                                                                  \
    ((open_flags & O_ACCMODE) == O_RDWR && (open_flags & (O_CREAT | O_TRUNC | O_APPEND)) == 0)
#define at_start (opens == 0 && output_closed == 0 && told_of == -2)
/*@
    // A mode that makes a file an image: a regular file someone may write.
    predicate image_mode(integer mode) =
      S_ISREG(mode) && (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    // Standard output is the file the latest status told.
    predicate output_is_told = told_of != -2 && output_open && output_device == told_device &&
                               output_inode == told_inode;
*/
#define OPEN_RECORDS told_of, told_mode, told_device, told_inode

//@ assigns \result \from number, handler;
signal_handler signal(int number, signal_handler handler);

/*@ // The status of the file the name names: 0, or -1.
    requires \valid(status);
    assigns *status, told_of, told_mode, told_device, told_inode;
    ensures \result == 0 || \result == -1;
    ensures (\result == 0 <==> name_stats) && (\result == 0 ==> status->st_mode == name_mode);
    ensures \result == 0 ==> told_of == -1 && told_mode == status->st_mode &&
            told_device == status->st_dev && told_inode == status->st_ino;
    ensures \result != 0 ==> told_of == \old(told_of) && told_mode == \old(told_mode) &&
            told_device == \old(told_device) && told_inode == \old(told_inode);
*/
int stat(const char *path, struct stat *status);

/*@ // The status of the file a descriptor is open on: 0, or -1.
    requires \valid(status);
    assigns *status, told_of, told_mode, told_device, told_inode;
    ensures \result == 0 || \result == -1;
    behavior output:
      assumes descriptor == 1;
      ensures (\result == 0 <==> output_open) && told_of == \old(told_of) &&
              told_mode == \old(told_mode) && told_device == \old(told_device) &&
              told_inode == \old(told_inode);
      ensures \result == 0 ==> output_device == status->st_dev && output_inode == status->st_ino;
    behavior other:
      assumes descriptor != 1;
      ensures \result == 0 ==> told_of == descriptor && told_mode == status->st_mode &&
              told_device == status->st_dev && told_inode == status->st_ino;
      ensures \result != 0 ==> told_of == \old(told_of) && told_mode == \old(told_mode) &&
              told_device == \old(told_device) && told_inode == \old(told_inode);
    complete behaviors;
    disjoint behaviors;
*/
int fstat(int descriptor, struct stat *status);

/*@ // A descriptor of the file, its pointer at the first byte, or -1. (Its
    // third argument, the mode of a file it creates, is for O_CREAT alone,
    // which the tool never passes: the proof declares none.) It is the
    // lowest descriptor not open, so never standard output's while that is.
    assigns opens, open_flags, pointer;
    ensures opens == \old(opens) + 1 && open_flags == flags;
    ensures \result >= -1;
    ensures output_open && output_closed == 0 ==> \result != 1;
    ensures \result >= 0 ==> pointer == 0;
*/
int open(const char *path, int flags);

/*@ // F_DUPFD: the lowest free descriptor from least up, on the same open
    // file, or -1.
    requires command == F_DUPFD && least >= 0;
    assigns \nothing;
    ensures \result == -1 || \result >= least;
*/
int fcntl(int descriptor, int command, int least);

/*@ assigns output_closed;
    ensures descriptor == 1 ==> output_closed == 1;
    ensures descriptor != 1 ==> output_closed == \old(output_closed);
*/
int close(int descriptor);

/*@ // The name of the image: the open's contract above takes the file it
    // names to be the image.
    predicate names_image(char *name) = \true;
*/

#include "open_posix.c"
#endif
