// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Test helper: ends with the exit status that its argument gives in
// decimal, so that a test can see each of 0 to 255 come back through the
// DOS shell. DOS keeps the low 8 bits of a larger one.
//   EXITST STATUS

int main(int argc, char **argv)
{
    unsigned status = 0;
    for (const char *digit = argc == 2 ? argv[1] : ""; *digit >= '0' && *digit <= '9'; ++digit)
        status = status * 10 + static_cast<unsigned>(*digit - '0');
    return static_cast<int>(status & 0xff);
}
