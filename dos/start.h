// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#ifndef QUILLFEN_DOS_START_H
#define QUILLFEN_DOS_START_H

#include "int21.h"
#include "text_stream.h"

// Standard output: handle 1 as a text stream (stdout.cpp).
extern text_stream standard_output;

// Sets standard output up as a text stream on handle 1: by line on a device.
/*@ requires standard_output.held == 0;
    assigns standard_output.by_line, dos, sent_count;
    ensures standard_output.held == 0 && stream_ok(&standard_output);
    ensures standard_output.by_line <==> !dos.carry && dos_device(1);
    ensures \forall integer h; 0 <= h <= 0xffff ==> \old(dos.in_use[h]) ==> dos.in_use[h];
    ensures sent_count == \old(sent_count); */
void open_standard_output(void);

// The exit processing's part: writes out what standard output holds, to
// handle 1.
/*@ requires stream_ok(&standard_output) && lines_handed(&standard_output);
    requires sent_count + standard_output.held <= 0x3fffffff;
    assigns standard_output.held, sent[0 .. 0x3fffffff], sent_count, dos;
    ensures standard_output.held == 0;
    ensures sent_count == \old(sent_count + standard_output.held);
    ensures \forall integer i; 0 <= i < sent_count ==>
      sent[i] == \old(taken(&standard_output, i)); */
void flush_standard_output(void);

#ifdef __cplusplus
extern "C" {
#endif
// The command tail as DOS left it at offset 80h of the program segment
// prefix: a length byte, up to 126 characters, a CR. Copied by crt0.S.
extern char command_tail[128];

// Called by crt0.S once the segments are set: builds the argument vector,
// runs the tool and does the exit processing; returns the exit status.
int dos_start(void);
#ifdef __cplusplus
}
#endif

/*@ // s is a string: its characters can be read up to a null character, and
    // the first null there is ends it (ACSL's valid_read_string).
    predicate is_string{L}(char *s) =
      \exists integer k; 0 <= k && \valid_read(s + (0 .. k)) && s[k] == '\0'; */

// The tool's main(), by another name: C++ does not let a program call main.
// It is started with handles 0 to 2 in use, so that no file it opens can be
// one of them, and with its argument vector as C promises main: argc from
// 1 up, a string in each of argv[0] to argv[argc - 1], and argv[argc] a
// null pointer; it leaves standard output a stream.
/*@ requires in_use_to(2);
    requires 1 <= argc <= 64 && \valid_read(argv + (0 .. argc)) && argv[argc] == \null;
    requires \forall integer i; 0 <= i < argc ==> is_string(argv[i]);
    requires stream_ok(&standard_output) && lines_handed(&standard_output);
    assigns standard_output, dos, sent[0 .. 0x3fffffff], sent_count;
    ensures stream_ok(&standard_output) && lines_handed(&standard_output);
    ensures sent_count + standard_output.held <= 0x3fffffff; */
#ifdef __FRAMAC__
int tool_main(int argc, char **argv);
#else
int tool_main(int argc, char **argv) __asm__("main");
#endif

#endif
