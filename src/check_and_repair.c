// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// The image, once it is open: the reads, the checks of what they gave and
// the repair, each outcome one line and one status. In C that is also C++,
// and every build compiles it inside quillfen.cpp.

static int check_and_repair(int image)
{
    unsigned char sum = 0;
    unsigned char previous = 0;
    unsigned char empty = 1;
    int got;
    // Each read is one request to the system for the next 512 bytes.
    while ((got = (int)read(image, block, sizeof block)) > 0) {
        block_count count = (block_count)got;
        // A full block, nearly every one, is summed with a count the
        // compiler knows. previous: the sum of every byte but the latest.
        sum = (unsigned char)(sum + (count == sizeof block ? sum_of(sizeof block) : sum_of(count)));
        previous = (unsigned char)(sum - block[count - 1]);
        empty = 0;
    }
    // A read that ended before the file did would put the correction in the
    // middle of the image: the reads must have reached the file's end, where
    // the system can tell it (a device or a pipe cannot).
    file_position length = query_position(image, SEEK_CUR);
    file_position end = query_position(image, SEEK_END);
    if (got < 0 || (length != -1 && end != -1 && length != end)) {
        printf("Can't read the stupid file.\n");
        return 5;
    }
    if (empty) {
        printf("The file is fucking empty.\n");
        return 4;
    }

    if (sum == 0) {
        printf("The checksum is already correct.\n");
        return 0;
    }

    // The correction comes from the bytes before the last one, so that the
    // old last byte does not count: the new one replaces it.
    printf("The checksum was wrong.\n");
    if (length < 1 || lseek(image, length - 1, SEEK_SET) != length - 1) {
        printf("Can't write the stupid file.\n");
        return 6;
    }
    unsigned char correction = (unsigned char)(0 - previous);
    if (write(image, &correction, 1) != 1) {
        printf("Can't write the stupid file.\n");
        return 6;
    }
    return 1;
}
