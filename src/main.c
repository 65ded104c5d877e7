// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// The image is never closed here: the system closes it when the process
// ends, and the one byte of a repair has been handed to it by then.
//
// Its contract: the banner first, on every path; a count of arguments other
// than 2 is status 2, with nothing opened; an open that fails or refuses is
// status 3, with nothing read, asked, sought or written; otherwise what
// check_and_repair's contract says of each status holds for the image
// opened, as its build's open opened it; and nothing is written to the
// image but the repair's one byte. It is run on the image's name (on DOS
// the proof states what it takes of the name: open_contracts.c).
/*@ requires argc >= 0 && \valid_read(argv + (0 .. argc));
    requires just_opened && lines == 0 && at_start;
    requires argc == 2 ==> names_image(argv[1]);
    assigns block[0 .. sizeof(block) - 1], pointer, bytes_read, read_sum, last_read, in_order,
            read_end, queries, pointer_answer, length_answer, seeks, sought, writes, written_at,
            written_size, written_count, written_byte, lines, said[0 .. 3], opens, open_flags,
            output_closed, OPEN_RECORDS;
    behavior banner_first:
      ensures said[0] == banner;
      ensures 2 <= lines <= 3;
    behavior no_name:
      ensures \result == 2 <==> argc != 2;
      ensures \result == 2 ==> opens == 0 && lines == 2 && said[1] == no_name;
    behavior not_opened:
      ensures \result == 3 ==> lines == 2 && said[1] == cannot_open && bytes_read == 0 &&
                               read_end == 0 && queries == 0 && seeks == 0 && writes == 0;
    behavior opened:
      ensures \result != 2 ==> opens <= 1 && (opens == 1 ==> open_as_asked);
      ensures \result != 2 && \result != 3 ==> opens == 1;
      ensures \result != 2 && \result != 3 ==> read_end != 0 && queries == 2 &&
              (\result == 0 || \result == 1 || \result == 4 || \result == 5 || \result == 6);
      ensures \result == 5 <==> \result != 2 && \result != 3 && refused;
      ensures \result == 4 ==> !refused && bytes_read == 0 && said[1] == empty_file;
      ensures \result == 0 ==> !refused && bytes_read > 0 && read_sum == 0 &&
                               said[1] == already_correct;
      ensures \result == 1 ==> !refused && bytes_read > 0 && read_sum != 0 && repair_done &&
                               said[1] == was_wrong;
      ensures \result == 6 ==> !refused && bytes_read > 0 && read_sum != 0 && !repair_done &&
                               said[1] == was_wrong && said[2] == cannot_write;
      ensures \result == 1 && in_order && bytes_read == image_length ==>
              (image_sum(image_length - 1) + written_byte) % 256 == 0;
      ensures \result == 0 && in_order && bytes_read == image_length ==>
              image_sum(image_length) == 0;
    behavior written:
      ensures writes <= 1;
      ensures writes == 1 ==> (\result == 1 || \result == 6) && read_sum != 0 &&
                              written_size == 1 && written_at == bytes_read - 1;
*/
int main(int argc, char **argv)
{
    printf("Quillfen v" QUILLFEN_VERSION "\n"
           "by the Quillfen developers\n"
           "\n");
    // (Each line as it is printed, for the provers.)
    //@ assert banner: lines == 1 && said[0] == banner;
    if (argc != 2) {
        printf("No dang filename specified.\n");
        //@ assert no_name: said[0] == banner && said[1] == no_name;
        return 2;
    }

    int image = open_image(argv[1]);
    if (image == -1) {
        printf("Can't open the stupid file for writing.\n");
        //@ assert cannot_open: said[0] == banner && said[1] == cannot_open;
        return 3;
    }
    return check_and_repair(image);
}
