// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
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
/*@ requires \valid_read(file);
    assigns \nothing;
    ensures \result != 0 <==> S_ISREG(file->st_mode) &&
                               (file->st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
*/
static int is_image(const struct stat *file)
{
    return S_ISREG(file->st_mode) && (file->st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Whether the file is refused. Standard output is asked first, since the
// banner and the line would go into a file that is refused for any reason.
/*@ requires \valid_read(file) && told_of != -2 && file->st_mode == told_mode &&
             file->st_dev == told_device && file->st_ino == told_inode;
    assigns output_closed, told_of, told_mode, told_device, told_inode;
    ensures told_of == \old(told_of) && told_mode == \old(told_mode) &&
            told_device == \old(told_device) && told_inode == \old(told_inode);
    ensures \result == 0 ==> !output_is_told && S_ISREG(told_mode) &&
                             (told_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    ensures output_is_told ==> \result == 1 && output_closed == 1;
    ensures \result != 0 ==> output_is_told || !image_mode(told_mode);
    ensures output_closed == \old(output_closed) || output_is_told;
*/
static int refused(const struct stat *file)
{
    struct stat output;
    if (fstat(1, &output) == 0 && output.st_dev == file->st_dev && output.st_ino == file->st_ino) {
        close(1);
        return 1;
    }
    return !is_image(file);
}

/*@ requires at_start;
    assigns opens, open_flags, pointer, output_closed, told_of, told_mode, told_device,
            told_inode;
    behavior as_asked:
      ensures opens <= 1 && (opens == 1 ==> open_as_asked);
    behavior above_standard_handles:
      ensures \result == -1 || \result >= 3;
    behavior opened:
      ensures \result != -1 ==> opens == 1 && pointer == 0;
    behavior asked_before_opened:
      ensures name_stats && !image_mode(name_mode) ==> opens == 0 && \result == -1;
    behavior refusals:
      ensures \result != -1 ==> told_of == \result && S_ISREG(told_mode) &&
                                (told_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
      ensures \result != -1 ==> !output_is_told;
    behavior own_output:
      ensures output_is_told ==> \result == -1 && output_closed == 1;
      ensures output_closed == 1 ==> output_is_told || !output_open;
*/
static int open_image(const char *path)
{
    signal(SIGPIPE, SIG_IGN);
    struct stat image;
    if (stat(path, &image) == 0 && refused(&image))
        return -1;
    int descriptor = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (descriptor >= 0 && descriptor <= 2) {
        int moved = fcntl(descriptor, F_DUPFD, 3);
        close(descriptor);
        descriptor = moved;
    }
    if (descriptor == -1 || fstat(descriptor, &image) != 0 || refused(&image))
        return -1;
    return descriptor;
}
static file_position query_position(int image, int origin) { return lseek(image, 0, origin); }
