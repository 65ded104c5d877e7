// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// The Windows program's sum of the first count bytes of the block, modulo
// 256, in C that is also C++, which WP proves against its contract in
// platform_contracts.c. The processor may be a Pentium Pro, with no vector
// unit to add bytes side by side, so a 32-bit word takes four at a time:
// its bytes 0 and 2 go into the two 16-bit lanes of one sum, its bytes 1
// and 3 into those of another, which the 128 words of a block cannot
// overflow, and the four lanes are added at the end. The word is its four
// bytes, low byte first, which GCC loads in one instruction; the empty
// assembly statement, which the proof does not read, keeps it from taking
// the masks back to the bytes, loaded one at a time.
/*@ // What a shift of the word's bytes is, for the provers: the lemmas run
    // proves these with WP's Bit-Shift tactic.
    lemma shift_8: \forall integer x; (x << 8) == 256 * x;
    lemma shift_16: \forall integer x; (x << 16) == 65536 * x;
    lemma shift_24: \forall integer x; (x << 24) == 16777216 * x;
*/
static unsigned char sum_of(block_count count)
{
    unsigned int even = 0; // bytes 0 and 2 of every word
    unsigned int odd = 0;  // bytes 1 and 3
    const unsigned char *word_at = block;
    //@ ghost int at = 0; // word_at's offset in the block
    //@ ghost unsigned int byte0 = 0, byte1 = 0, byte2 = 0, byte3 = 0;
    /*@ loop invariant words: 0 <= words <= count / 4;
        loop invariant at: at == 4 * (count / 4 - words) && word_at == &block[0] + at;
        loop invariant lanes: even == byte0 + 65536 * byte2 && odd == byte1 + 65536 * byte3;
        loop invariant bounds: 4 * byte0 <= 255 * at && 4 * byte1 <= 255 * at &&
                               4 * byte2 <= 255 * at && 4 * byte3 <= 255 * at;
        loop invariant sum: (byte0 + byte1 + byte2 + byte3) % 256 == sum_of_bytes(&block[0], at);
        loop assigns words, word_at, even, odd, at, byte0, byte1, byte2, byte3;
        loop variant words;
    */
    for (block_count words = count / 4; words != 0; --words) {
        unsigned int word = word_at[0] + ((unsigned int)word_at[1] << 8) +
                            ((unsigned int)word_at[2] << 16) + ((unsigned int)word_at[3] << 24);
        /*@ assert word: word == word_at[0] + 256 * word_at[1] + 65536 * word_at[2] +
                                 16777216 * word_at[3]; */
        /*@ assert bytes_of_word: word % 256 == word_at[0] && word / 256 % 256 == word_at[1] &&
                                  word / 65536 % 256 == word_at[2] && word / 16777216 == word_at[3];
        */
#ifndef __FRAMAC__
        __asm__("" : "+r"(word));
#endif
        even += word % 256u + word / 65536u % 256u * 65536u;
        odd += word / 256u % 256u + word / 16777216u * 65536u;
        /*@ assert bytes: sum_of_bytes(&block[0], at + 4) ==
                          (sum_of_bytes(&block[0], at) + word_at[0] + word_at[1] + word_at[2] +
                           word_at[3]) % 256;
        */
        //@ ghost byte0 += word_at[0]; byte1 += word_at[1];
        //@ ghost byte2 += word_at[2]; byte3 += word_at[3];
        word_at += 4;
        //@ ghost at += 4;
    }
    //@ assert lanes_apart: even / 65536 == byte2 && odd / 65536 == byte3;
    unsigned char sum = (unsigned char)((even + even / 65536u + odd + odd / 65536u) % 256u);
    /*@ loop invariant counted: count / 4 * 4 <= i <= count;
        loop invariant sum: sum == sum_of_bytes(&block[0], i);
        loop assigns i, sum;
        loop variant count - i;
    */
    for (block_count i = count / 4 * 4; i < count; ++i)
        sum = (unsigned char)(sum + block[i]);
    return sum;
}
