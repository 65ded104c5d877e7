// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// The image, once it is open: the reads, the checks of what they gave and
// the repair, each outcome one line and one status. In C that is also C++:
// every build compiles it inside quillfen.cpp, and Frama-C's WP proves its
// contracts for each build's integer sizes (cmake --build --preset host
// --target proof), taking the platform to do what platform_contracts.c says
// and no more. They speak of what that file keeps of a run: the bytes the
// reads returned (bytes_read of them, read_sum their sum modulo 256,
// last_read the latest), whether each was the image's own byte in its place
// (in_order), whether the position queries answered, the seeks and the
// writes.

/*@ // How a run ends, from what the calls answered: the reads refused (one
    // failed, or, where both queries answered, they ended before the image
    // did); and the repair done (the pointer's query answered, the one seek
    // went to N-1, and the one write said it wrote its byte).
    predicate refused = read_end == -1 ||
                        (pointer_told && length_told && bytes_read != image_length);
    predicate repair_done = pointer_told && seeks == 1 && sought == bytes_read - 1 &&
                            writes == 1 && written_count == 1;
*/

/*@ requires just_opened && system_follows(image);
    requires 0 <= lines <= 2;
    assigns block[0 .. sizeof(block) - 1], pointer, bytes_read, read_sum, last_read, in_order,
            read_end, queries, pointer_answer, length_answer, seeks, sought, writes, written_at,
            written_size, written_count, written_byte, lines, said[lines .. lines + 1],
            SYSTEM_STATE;
    behavior when_each:
      ensures \result == 0 || \result == 1 || \result == 4 || \result == 5 || \result == 6;
      ensures \result == 5 <==> refused;
      ensures \result == 4 <==> !refused && bytes_read == 0;
      ensures \result == 0 <==> !refused && bytes_read > 0 && read_sum == 0;
      ensures \result == 1 <==> !refused && bytes_read > 0 && read_sum != 0 && repair_done;
      ensures \result == 6 <==> !refused && bytes_read > 0 && read_sum != 0 && !repair_done;
    behavior repaired_when_it_can:
      ensures !refused && bytes_read > 0 && read_sum != 0 && pointer_told && seek_works &&
              write_works ==> \result == 1;
    behavior calls:
      ensures queries == 2 && read_end != 0;
      ensures seeks <= 1 && writes <= 1;
    behavior written:
      ensures writes == 1 ==> (\result == 1 || \result == 6) && read_sum != 0 &&
                              written_size == 1 && written_at == bytes_read - 1;
    behavior unchanged:
      ensures \result != 1 ==> writes == 0 || written_count != 1;
    behavior repaired:
      ensures \result == 1 ==> writes == 1 && written_count == 1 &&
                               (read_sum - last_read + written_byte) % 256 == 0;
      ensures \result == 1 && in_order && bytes_read == image_length ==>
              (image_sum(image_length - 1) + written_byte) % 256 == 0;
    behavior already_correct:
      ensures \result == 0 ==> read_sum == 0;
      ensures \result == 0 && in_order && bytes_read == image_length ==>
              image_sum(image_length) == 0;
    behavior read_to_the_end:
      ensures \result != 5 && pointer_told && length_told ==> bytes_read == image_length;
    behavior lines:
      ensures \result == 5 ==> lines == \old(lines) + 1 && said[\old(lines)] == cannot_read;
      ensures \result == 4 ==> lines == \old(lines) + 1 && said[\old(lines)] == empty_file;
      ensures \result == 0 ==> lines == \old(lines) + 1 && said[\old(lines)] == already_correct;
      ensures \result == 1 ==> lines == \old(lines) + 1 && said[\old(lines)] == was_wrong;
      ensures \result == 6 ==> lines == \old(lines) + 2 && said[\old(lines)] == was_wrong &&
                               said[\old(lines) + 1] == cannot_write;
*/
static int check_and_repair(int image)
{
    unsigned char sum = 0;
    unsigned char previous = 0;
    unsigned char empty = 1;
    int got;
    // Each read is one request to the system for the next 512 bytes.
    /*@ loop invariant only_reads: pointer == bytes_read && bytes_read >= 0 && read_end == 0 &&
                                   queries == 0 && seeks == 0 && writes == 0 &&
                                   lines == \at(lines, Pre) && system_follows(image);
        loop invariant sum: sum == read_sum;
        loop invariant empty: (empty == 1 <==> bytes_read == 0) && empty <= 1;
        loop invariant previous: bytes_read > 0 ==>
                                 previous == (unsigned char)(read_sum - last_read);
        loop invariant in_order: in_order ==> read_sum == image_sum(bytes_read) &&
                                 (bytes_read > 0 ==> last_read == image_byte(bytes_read - 1));
        loop assigns got, sum, previous, empty, block[0 .. sizeof(block) - 1], pointer,
                     bytes_read, read_sum, last_read, in_order, read_end, SYSTEM_STATE;
        // Each read that is not the last returns a byte at least.
        loop variant 0x7fffffffffffffff - bytes_read;
    */
    while ((got = (int)read(image, block, sizeof block)) > 0) {
        block_count count = (block_count)got;
        //@ ghost if (in_order) image_sum_across(bytes_read - got, got);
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
    // (Each line as it is printed, for the provers.)
    //@ assert was_wrong: lines == \at(lines, Pre) + 1 && said[\at(lines, Pre)] == was_wrong;
    if (length < 1 || lseek(image, length - 1, SEEK_SET) != length - 1) {
        printf("Can't write the stupid file.\n");
        /*@ assert cannot_write: said[\at(lines, Pre)] == was_wrong &&
                                 said[\at(lines, Pre) + 1] == cannot_write; */
        return 6;
    }
    unsigned char correction = (unsigned char)(0 - previous);
    if (write(image, &correction, 1) != 1) {
        printf("Can't write the stupid file.\n");
        /*@ assert cannot_write: said[\at(lines, Pre)] == was_wrong &&
                                 said[\at(lines, Pre) + 1] == cannot_write; */
        return 6;
    }
    return 1;
}
