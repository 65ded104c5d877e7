// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Test helper: a DOS that fails. Hooks INT 21h so that one kind of call on
// the image fails or comes back short, runs a program, puts the vector back
// and ends with that program's exit status.
//   FAULTS CALL EFFECT PROGRAM [ARGUMENT...]
// CALL: R<n> the n-th read (3Fh) of the image, R* every one; W every write
// (40h); S<origin> every move of the file pointer (42h) from origin 0, 1 or 2.
// EFFECT: F<code> fails the call, carry set and AX the DOS error code (in
// decimal); Z returns AX = 0 without asking DOS; L<count> asks DOS for at
// most count bytes. The image is the file the latest open returned a handle
// for. 100 and up: this helper failed, 103 where the program never made the
// call the fault is on, so that a test cannot pass without the fault.

#include "exec.h"

// What hook.S copies into its code segment; the order is its own.
struct hook_spec {
    unsigned char function, origin;
    unsigned short nth; // 0: every call
    char effect, unused;
    unsigned short value;
};

extern "C" {
void hook_install(const hook_spec *spec);
void hook_remove();
unsigned hook_made();
}

// The decimal number at text; false unless it is one, up to 65535.
static bool number(const char *text, unsigned short &value)
{
    unsigned long total = 0;
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9' || (total = total * 10 + (*text - '0')) > 0xffff)
            return false;
    }
    value = static_cast<unsigned short>(total);
    return true;
}

static bool parse(const char *call, const char *effect, hook_spec &spec)
{
    spec = {};
    if (call[0] == 'R') {
        spec.function = 0x3f;
        if (!(call[1] == '*' && call[2] == '\0') && !number(call + 1, spec.nth))
            return false;
    } else if (call[0] == 'W' && call[1] == '\0') {
        spec.function = 0x40;
    } else if (call[0] == 'S' && call[1] >= '0' && call[1] <= '2' && call[2] == '\0') {
        spec.function = 0x42;
        spec.origin = static_cast<unsigned char>(call[1] - '0');
    } else {
        return false;
    }
    spec.effect = effect[0];
    if (spec.effect == 'Z')
        return effect[1] == '\0';
    return (spec.effect == 'F' || spec.effect == 'L') && number(effect + 1, spec.value);
}

int main(int argc, char **argv)
{
    hook_spec spec;
    if (argc < 4 || !parse(argv[1], argv[2], spec))
        return 100;
    hook_install(&spec);
    int status = run_program(argv[3], argc - 4, argv + 4);
    hook_remove();
    if (status < 0)
        return 101;
    return hook_made() == 0 ? 103 : status;
}
