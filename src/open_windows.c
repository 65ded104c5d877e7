// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Whether standard output is the file at path (the same volume and index):
// what the tool prints would then go into the image at exit. It is asked
// before the open, which fails where the redirection holds the image for
// writing (and the banner would still go into it), through a handle that
// asks for no access, which no sharing mode refuses. Wine cannot say which
// file a standard output is that a Linux program opened: that one counts as
// another file.
/*@ requires named_opened == 0;
    assigns named_opened, named_access, named_disposition;
    ensures \result != 0 <==> output_is_named;
    ensures named_opened ==> named_access == 0 && named_disposition == OPEN_EXISTING;
*/
static int is_standard_output(const char *path)
{
    BY_HANDLE_FILE_INFORMATION output, named;
    HANDLE handle = (HANDLE)_get_osfhandle(1);
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &output))
        return 0;
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    int same = GetFileInformationByHandle(file, &named) &&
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
/*@ requires at_start;
    assigns opens, open_flags, open_share, pointer, output_closed, named_opened, named_access,
            named_disposition;
    behavior as_asked:
      ensures opens <= 1 && (opens == 1 ==> open_as_asked);
      ensures named_opened ==> named_access == 0 && named_disposition == OPEN_EXISTING;
    behavior opened:
      ensures \result != -1 ==> opens == 1 && pointer == 0;
    behavior refusals:
      ensures \result != -1 ==> file_type(os_handle(\result)) == FILE_TYPE_DISK &&
              (information_given(os_handle(\result)) ==>
               (attributes(os_handle(\result)) & FILE_ATTRIBUTE_READONLY) == 0);
    behavior own_output:
      ensures output_is_named ==> \result == -1 && output_closed == 1 && opens == 0;
      ensures output_closed == 1 ==> output_is_named;
*/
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
