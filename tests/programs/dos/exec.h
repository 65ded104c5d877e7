// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// What the DOS test helpers share: starting a program and waiting for its
// exit status.
#ifndef QUILLFEN_TESTS_DOS_EXEC_H
#define QUILLFEN_TESTS_DOS_EXEC_H

// Runs PROGRAM (a full file name: DOS does not search the PATH here) with
// the arguments as its command tail, each after a blank, and lets it inherit
// this program's handles; gives its exit status, or -1 when the tail would
// be longer than the 126 characters DOS passes or the program could not be
// started. An argument that holds a blank or a tab, or is empty, goes in
// double quotes, so that the child's start-up splits the tail back into
// the same arguments; one that holds a double quote cannot be passed (-1).
int run_program(const char *program, int count, char **arguments);

#endif
