#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The proof of the DOS runtime (dos/): Frama-C's WP proves the contracts of
its files in C that is also C++, with no runtime error (-wp-rte), for the
DOS build's sizes: g++ -m16 compiles for ILP32, so Frama-C's x86_32 with
__MSDOS__, on the runtime's own headers (dos/include) in place of Frama-C's
C library. Each configuration is one file of dos/proofs/ that includes what
it proves:

  python3 -m checks.runtime_proof --source TREE --work DIR

- dos-args: the command-line splitter (dos/args.cpp), but the split of one
  argument;
- dos-args-one: the split of one argument (split_one in dos/args.cpp),
  each goal split into its cases (-wp-split): whole, a goal of its loop
  holds every path through it, more than the provers take within their
  steps;
- dos-text-stream: standard output's text stream (dos/text_stream.cpp);
- dos-calls: open, read, write, lseek and isatty (dos/open.cpp, read.cpp,
  write.cpp, lseek.cpp, isatty.cpp) against the contract of INT 21h in
  dos/int21.h, the one assumption they rest on;
- dos-start: the start and standard output (dos/start.cpp, stdout.cpp):
  handles 0 to 2 in use before the tool runs, each argument a string, and
  standard output, printf's lines among it, written to handle 1 alone;
- dos-memory: memset and memcpy (dos/memory.cpp);
- dos-positions: the runtime's lseek, on the contract dos-calls proves of
  it, meets the contract of lseek that the tool's proof takes
  (src/seek_contract.h), with the tool's records kept by ghost code;
- dos-transfers: the runtime's read and write, on the contracts dos-calls
  proves of them (and write's proved again, for bytes as the tool's block
  is, unsigned char), meet the contracts of read and write that the tool's
  proof takes (src/transfer_contract.h), with the tool's records kept by
  ghost code;
- dos-opens: the runtime's open, on the contract dos-calls proves of it,
  meets the contract of the open that the tool's proof takes on DOS
  (src/dos_open_contract.h), in the same way.

It runs as checks.proof does, each configuration twice (its goals, and its
smoke tests with their own limit in steps), and is judged by the same
rules: the summary
"Proved goals: X / Y" with X = Y, no goal unproved, no smoke test failed
and no warning; and each function of each file has its goals proved."""

import concurrent.futures
import os
import re

from checks.proof import (RUNS, check_logic_functions, judge, prover_environment, run_frama_c,
                          run_proof)

# name: (the file of dos/proofs/, the functions it proves, what it stands for,
# and options of its own where it has any)
CONFIGURATIONS = {
    "dos-args": ("args.c", ["split_arguments", "skip_blanks", "split_record", "split_conclude"],
                 "the command-line splitter",
                 ["-wp-fct", "is_blank,skip_blanks,split_record,split_conclude,split_arguments"]),
    "dos-args-one": ("args.c", ["split_one"], "the split of one argument",
                     ["-wp-fct", "split_one", "-wp-split"]),
    "dos-text-stream": ("text_stream.c", ["text_put", "text_flush", "hold"],
                        "the text stream of standard output"),
    "dos-calls": ("calls.c", ["open", "read", "write", "lseek", "isatty"], "the calls into DOS"),
    "dos-start": ("start.c", ["fill_standard_handles", "dos_start", "text_write",
                              "open_standard_output", "flush_standard_output", "printf"],
                  "the start and standard output"),
    "dos-memory": ("memory.c", ["memset", "memcpy"], "memset and memcpy"),
    "dos-positions": ("positions.c", ["tool_lseek"],
                      "the runtime's lseek, as the tool's proof takes it"),
    "dos-transfers": ("transfers.c", ["tool_read", "tool_write", "read", "write"],
                      "the runtime's read and write, as the tool's proof takes them"),
    "dos-opens": ("opens.c", ["tool_open"], "the runtime's open, as the tool's proof takes it"),
}


# Each configuration's runs, as checks.proof's: the goals, and the smoke
# tests with their own limit in steps (the runtime states no lemma).
RUNTIME_RUNS = [(run, selection) for run, selection in RUNS if run in ("goals", "smoke")]


def prove(source, proof, options, selection, folder, env, jobs):
    """One run of frama-c on a file of dos/proofs/, with the configuration's
    options: (its status, its output, seconds it took)."""
    return run_frama_c(
        ["-machdep", "x86_32", "-no-frama-c-stdlib",
         "-cpp-extra-args=-D__MSDOS__ -I%s" % os.path.join(source, "dos", "include"),
         os.path.join(source, "dos", "proofs", proof)] + options, selection, folder, env, jobs)


def proof(report, source, folder):
    env = prover_environment(report, folder)
    if env is None:
        return
    check_logic_functions(report, source, ["dos/*.h", "dos/*.cpp", "dos/include/*.h",
                                           "dos/proofs/*.c"])
    jobs = max(2, (os.cpu_count() or 4) // len(CONFIGURATIONS))
    with concurrent.futures.ThreadPoolExecutor(len(CONFIGURATIONS) * len(RUNTIME_RUNS)) as pool:
        runs = {(name, run): pool.submit(prove, source, proof_file, sum(options, []), selection,
                                         os.path.join(folder, name, run), env, jobs)
                for name, (proof_file, _, _, *options) in CONFIGURATIONS.items()
                for run, selection in RUNTIME_RUNS}
        for name, (_, functions, what, *_) in CONFIGURATIONS.items():
            judge(report, name + "-smoke", what, [], False, runs[name, "smoke"].result())
            run = runs[name, "goals"].result()
            judge(report, name, what, [], False, run)
            for function in functions:
                goals = re.findall(r"^\[wp\] \[[^]]+\] Goal typed_%s_\S+ : Valid" % function,
                                   run[1], re.M)
                report.check("%s: %s, its goals proved" % (name, function), goals,
                             "none proved", "its goals")


def main():
    run_proof(__doc__, proof, "runtime-proof-")


if __name__ == "__main__":
    main()
