// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Test helper: a DOS that logs, fails or stops. Hooks INT 21h so that every
// call on the image is logged, and one kind of call fails or comes back
// short, or one call holds the machine; runs a program, puts the vector back,
// writes the log and ends with that program's exit status.
//   FAULTS LOG CALL EFFECT PROGRAM [ARGUMENT...]
// LOG: the file the log goes to, one call a line: every open or create of a
// file (3Ch, 3Dh, 5Ah, 5Bh, 6Ch, 716Ch) and every call with the image's
// handle in BX (3Eh-40h, 42h, 44h-46h, 57h, 5Ch, 68h, 6Ah), as
//   AX BX CX DX > AX DX C
// in hex: the registers the program passed, then those DOS (or the fault)
// answered, C the carry flag. The image is the file the latest open
// returned a handle for.
// CALL: R<n> the n-th read (3Fh) of the image and every one after it, R*
// every one; W every write (40h); S<origin> every move of the file pointer
// (42h) from origin 0, 1 or 2; H<k> the k-th call the log records; - none
// (and EFFECT -).
// EFFECT: F<code> fails the call, carry set and AX the DOS error code (in
// decimal); Z returns AX = 0 without asking DOS; L<count> asks DOS for at
// most count bytes. For H: B holds the call before DOS has it, A once DOS
// has answered it. A hold creates the file HELD beside LOG, which tells the
// test that the machine can be stopped now, and waits for that; HELD holds
// what the text screen showed then (80 by 25 cells, as SAVESCR writes them).
// 100 and up: this helper failed: 103 where the program never made the call
// the fault or the hold is on, so that a test cannot pass without it, 104
// where the log could not hold every call or could not be written.

#include <unistd.h>

#include "exec.h"
#include "int21.h"

// A call as the log records it; hook.S stores them.
struct logged_call {
    unsigned short ax, bx, cx, dx, ax_out, dx_out, carry, unused;
};

// What hook.S copies into its code segment; the order is its own.
struct hook_spec {
    unsigned char function, origin;
    unsigned short nth; // the first call it is on, every one after too; 0: every call
    char effect, when;  // when: 'B' or 'A' for a hold
    unsigned short value;
    unsigned short hold;          // the logged call that holds, from 1; 0: none
    unsigned short log, log_end;  // where the log's calls go, in the data group
    unsigned short marker;        // HELD's file name, in the data group
};

extern "C" {
void hook_install(const hook_spec *spec);
void hook_remove();
unsigned hook_made();
unsigned hook_log_end(); // where the next logged call would go
}

// Enough for the tests' images: a few hundred reads of 512 bytes.
static logged_call calls[1024];
static char marker[80];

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
    if (call[0] == '-' && call[1] == '\0')
        return effect[0] == '-' && effect[1] == '\0';
    if (call[0] == 'H') {
        spec.when = effect[0];
        return number(call + 1, spec.hold) && spec.hold != 0 &&
               (spec.when == 'B' || spec.when == 'A') && effect[1] == '\0';
    }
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

// HELD in the folder of the log: the log's name up to its last \ or :.
static bool name_marker(const char *log)
{
    static const char held[] = "HELD";
    unsigned folder = 0, i = 0;
    for (; log[i] != '\0'; ++i) {
        if (i + sizeof held >= sizeof marker)
            return false;
        marker[i] = log[i];
        if (log[i] == '\\' || log[i] == ':')
            folder = i + 1;
    }
    for (unsigned j = 0; j < sizeof held; ++j)
        marker[folder + j] = held[j];
    return true;
}

static char *hex(char *to, unsigned short value)
{
    static const char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        *to++ = digits[(value >> shift) & 0xf];
    return to;
}

// Function 3Ch: CX = attributes, DS:DX = name; AX = the handle of the file,
// made or emptied. Then one line a call (40h) and the close (3Eh).
static bool write_log(const char *name, unsigned count)
{
    dos_registers create = {0x3c00, 0, 0, offset_of(name), 0};
    if (int21(&create) != 0)
        return false;
    int handle = create.ax;
    bool written = true;
    for (unsigned i = 0; i < count; ++i) {
        const logged_call &call = calls[i];
        char line[40];
        char *end = line;
        const unsigned short fields[] = {call.ax, call.bx, call.cx, call.dx};
        for (unsigned short field : fields) {
            end = hex(end, field);
            *end++ = ' ';
        }
        *end++ = '>';
        *end++ = ' ';
        end = hex(end, call.ax_out);
        *end++ = ' ';
        end = hex(end, call.dx_out);
        *end++ = ' ';
        *end++ = call.carry ? '1' : '0';
        *end++ = '\r';
        *end++ = '\n';
        unsigned length = static_cast<unsigned>(end - line);
        written = written && write(handle, line, length) == static_cast<int>(length);
    }
    dos_registers close = {0x3e00, static_cast<unsigned short>(handle), 0, 0, 0};
    return int21(&close) == 0 && written;
}

int main(int argc, char **argv)
{
    hook_spec spec;
    if (argc < 5 || !parse(argv[2], argv[3], spec) || !name_marker(argv[1]))
        return 100;
    spec.log = offset_of(calls);
    spec.log_end = offset_of(calls + sizeof calls / sizeof calls[0]);
    spec.marker = offset_of(marker);
    hook_install(&spec);
    int status = run_program(argv[4], argc - 5, argv + 5);
    hook_remove();
    unsigned count = (hook_log_end() - spec.log) / sizeof(logged_call);
    if (status < 0)
        return 101;
    if (count == sizeof calls / sizeof calls[0] || !write_log(argv[1], count))
        return 104;
    bool expected = spec.function != 0 || spec.hold != 0;
    return expected && hook_made() == 0 ? 103 : status;
}
