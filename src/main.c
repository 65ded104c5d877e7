// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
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
