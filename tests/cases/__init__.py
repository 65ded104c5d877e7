# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The table of cases that every build of quillfen must pass: each lays
out files in a fresh directory, runs the program there once or more, and
says what each run prints after the banner, its exit status, what the files
hold afterwards, and what the run needs beyond its arguments (harness/model.py
has the words). File names are 8.3, so that DOS sees them as they stand,
but where a long name is the point."""

import random

from faults import (EARLY_END, END_ERROR, POSITION_ERROR, READ_ERROR, SEEK_ERROR, SHORT_READS,
                    WRITE_ERROR, WRITE_ZERO)
# The words of the table, which the checks also take from here.
from harness.model import (ALREADY, DIRECTORY, EMPTY,  # noqa: F401
                           HOST_WRITE_REPORTED_DONE, NO_NAME, NO_OPEN, NO_READ, NO_WRITE,
                           NOT_FILES, OLD_CPU, PROCESSORS, STREAM_SETUPS, WRONG, Case, Fault, Run,
                           banner, repeats)


def image_with_sum(size, total, seed):
    """A seeded image of the given size whose bytes sum to total mod 256."""
    generator = random.Random(seed)
    data = bytearray(generator.randrange(256) for _ in range(size))
    data[size // 2] = (data[size // 2] + total - sum(data)) % 256
    return bytes(data)


def repaired(data):
    """The model of a repair: the last byte becomes minus the sum before it."""
    return data[:-1] + bytes([(-sum(data[:-1])) % 256])


def with_last(size, last, seed, total_before_last=None):
    """An image whose last byte is given and whose other bytes are seeded."""
    generator = random.Random(seed)
    head = bytearray(generator.randrange(256) for _ in range(size - 1))
    if total_before_last is not None and size > 1:
        head[0] = (head[0] + total_before_last - sum(head)) % 256
    return bytes(head) + bytes([last])


def one_run(name, files, args, status, lines, after=None, **run):
    """A case of one run; `run` holds that run's needs."""
    return Case(name, files, [Run(args, status, lines, **run)], after)


IMG = "IMAGE.BIN"
SUM_ZERO = image_with_sum(1000, 0, 1)
FULL_BLOCK = image_with_sum(512, 0x5A, 2)
BLOCK_AND_ONE = image_with_sum(513, 0x33, 3)
LARGE = image_with_sum(200_000, 0x99, 4)
# 0D and 1A inside, and the correction byte itself an LF, CR or EOF byte.
CONTROL_INSIDE = bytes([0x0D, 0x0A, 0x1A, 0x00, 0x1A, 0x0D, 0x41, 0x7F])
THREE, THREE_REPAIRED = b"\x01\x02\x03", b"\x01\x02\xfd"


def correction_case(name, correction):
    image = with_last(600, 0x00, 10 + correction, (-correction) % 256)
    assert repaired(image)[-1] == correction
    return one_run(name, {IMG: image}, [IMG], 1, [WRONG], {IMG: repaired(image)})


CASES = [
    one_run("no_argument", {IMG: b"\x01"}, [], 2, [NO_NAME]),
    one_run("two_arguments", {IMG: b"\x01"}, [IMG, IMG], 2, [NO_NAME]),
    one_run("missing_path", {}, ["NOFILE.BIN"], 3, [NO_OPEN]),
    one_run("directory", {"SUBDIR": DIRECTORY}, ["SUBDIR"], 3, [NO_OPEN]),
    Case("read_only_wrong", {IMG: THREE}, [Run([IMG], 3, [NO_OPEN])], readonly=(IMG,)),
    Case("read_only_correct", {IMG: b"\x01\xff"}, [Run([IMG], 3, [NO_OPEN])], readonly=(IMG,)),
    # Read-only by its mode alone (0444), which root could open for writing:
    # refused whoever runs the program. A file that root may write only by
    # its privilege (another user's, mode 0644) is not read-only.
    Case("mode_read_only_wrong", {IMG: THREE}, [Run([IMG], 3, [NO_OPEN])],
         read_only_mode=(IMG,)),
    Case("mode_read_only_correct", {IMG: b"\x01\xff"}, [Run([IMG], 3, [NO_OPEN])],
         read_only_mode=(IMG,)),
    Case("mode_read_only_short_names", {IMG: THREE}, [Run([IMG], 3, [NO_OPEN])],
         read_only_mode=(IMG,), long_names=False),
]
# Another user's file that its owner may not write but its group or others
# may is no read-only file either.
CASES += [
    Case("another_users_file" + suffix, {IMG: THREE}, [Run([IMG], 1, [WRONG])],
         {IMG: THREE_REPAIRED}, owned_by_another=(IMG,), another_users_mode=mode)
    for suffix, mode in [("", 0o644), ("_group_writable", 0o464), ("_others_writable", 0o446)]
]
CASES += [
    one_run("empty_file", {IMG: b""}, [IMG], 4, [EMPTY]),
    one_run("one_zero_byte", {IMG: b"\x00"}, [IMG], 0, [ALREADY]),
    one_run("one_byte", {IMG: b"\x5c"}, [IMG], 1, [WRONG], {IMG: b"\x00"}),
    one_run("one_byte_ff", {IMG: b"\xff"}, [IMG], 1, [WRONG], {IMG: b"\x00"}),
    one_run("sum_already_zero", {IMG: SUM_ZERO}, [IMG], 0, [ALREADY]),
    one_run("full_block", {IMG: FULL_BLOCK}, [IMG], 1, [WRONG], {IMG: repaired(FULL_BLOCK)}),
    one_run("block_and_one", {IMG: BLOCK_AND_ONE}, [IMG], 1, [WRONG],
            {IMG: repaired(BLOCK_AND_ONE)}),
    Case("three_bytes_twice", {IMG: THREE},
         [Run([IMG], 1, [WRONG]), Run([IMG], 0, [ALREADY])], {IMG: THREE_REPAIRED}),
    correction_case("correction_lf", 0x0A),
    correction_case("correction_cr", 0x0D),
    correction_case("correction_eof", 0x1A),
    one_run("control_bytes_inside", {IMG: CONTROL_INSIDE}, [IMG], 1, [WRONG],
            {IMG: repaired(CONTROL_INSIDE)}),
    one_run("large_random", {IMG: LARGE}, [IMG], 1, [WRONG], {IMG: repaired(LARGE)}),
    # A name the runtime might take for a wildcard reaches the open as it is.
    one_run("wildcard_name", {IMG: THREE}, ["*.BIN"], 3, [NO_OPEN]),
]

# Quoting goes through a real command line, which Windows and DOS have: the
# program's start-up splits it. Without long names a name cannot hold a
# blank, so the quoted one names a file that is not there.
LONG = "Long Image Name.rom"
CASES += [
    one_run("blank_quoted", {"A": b"\x01", "B": b"\x02"}, None, 3, [NO_OPEN],
            command_line='"A B"'),
    one_run("blank_unquoted", {"A": b"\x01", "B": b"\x02"}, None, 2, [NO_NAME],
            command_line="A B"),
    Case("long_name_quoted", {LONG: THREE},
         [Run(None, 1, [WRONG], command_line='"%s"' % LONG)], {LONG: THREE_REPAIRED},
         long_names=True),
    Case("long_name_unquoted", {LONG: THREE},
         [Run(None, 2, [NO_NAME], command_line=LONG)], long_names=True),
    # Without long names (DOS's function 716Ch) the short-name open (3Dh)
    # takes over: a long name cannot be opened, a short one is.
    Case("long_name_without_lfn", {LONG: THREE},
         [Run(None, 3, [NO_OPEN], command_line='"%s"' % LONG)], long_names=False),
    Case("short_name_without_lfn", {IMG: THREE}, [Run([IMG], 1, [WRONG])],
         {IMG: THREE_REPAIRED}, long_names=False),
]

# Another program holds the image open while quillfen runs: it may read it,
# but quillfen must get the only write access.
SHARED = image_with_sum(700, 0x21, 6)
CASES += [
    one_run("held_for_writing", {IMG: SHARED}, [IMG], 3, [NO_OPEN], held_open="write"),
    one_run("held_denying_writes", {IMG: SHARED}, [IMG], 3, [NO_OPEN],
            held_open="read-exclusive"),
    one_run("held_for_reading", {IMG: SHARED}, [IMG], 1, [WRONG], {IMG: repaired(SHARED)},
            held_open="read-shared"),
]

# A parent gives the program standard streams that cannot be written (each
# of STREAM_SETUPS). The image must not take a closed stream's place: it
# ends exactly repaired or exactly unchanged, with the status it would have
# had, and the output goes nowhere.
CASES += [
    one_run("%s_%s" % (streams.replace("-", "_"), sum_name), {IMG: image}, [IMG], status, [],
            {IMG: THREE_REPAIRED}, streams=streams)
    for streams in STREAM_SETUPS if streams not in ("stdout-image", "stdin-image")
    for sum_name, image, status in [("wrong", THREE, 1), ("right", THREE_REPAIRED, 0)]
]
# Standard output appended to the image: the program refuses it, and nothing
# reaches the image, not the banner either.
CASES += [
    one_run("stdout_image_" + sum_name, {IMG: image}, [IMG], 3, [], streams="stdout-image")
    for sum_name, image in [("wrong", THREE), ("right", THREE_REPAIRED)]
]
# The same, where the image is refused for another reason too: still nothing
# reaches it.
CASES += [Case("stdout_image_read_only", {IMG: THREE}, [Run([IMG], 3, [], streams="stdout-image")],
               read_only_mode=(IMG,))]
# Standard input redirected from the image, and the image named as it
# (quillfen /dev/stdin < IMAGE): a file on a disk, repaired as any other.
CASES += [one_run("stdin_image", {IMG: THREE}, ["/dev/stdin"], 1, [WRONG], {IMG: THREE_REPAIRED},
                  streams="stdin-image")]

# The argument names no file on a disk (NOT_FILES): refused at once, before
# anything is read; a FIFO or a terminal keeps the bytes it held.
CASES += [
    one_run("not_a_file_" + kind.lower().replace("-", "_"), {}, None, 3, [NO_OPEN],
            not_a_file=kind)
    for kind in NOT_FILES
]

# An 8086 and an 80286, which the program refuses before it opens anything.
CASES += [
    Case("cpu_" + processor, {IMG: THREE}, [Run([IMG], 7, [OLD_CPU], banner=False)],
         processor=processor)
    for processor in PROCESSORS
]

# I/O faults on a 16 KiB image, from the file system or the DOS below the
# program: whatever fails, the image is exactly as it was or, where the
# program could read it whole and write its last byte, exactly repaired.
FAULT_SIZE, MIDDLE = 16384, 8192
FAULT_IMAGE = image_with_sum(FAULT_SIZE, 0x42, 5)
# Its first half sums to 0: reads that end there must not pass for a correct image.
ZERO_HALF = image_with_sum(MIDDLE, 0, 7) + image_with_sum(MIDDLE, 0x42, 8)
NOT_READ = (5, [NO_READ], FAULT_IMAGE)
NOT_WRITTEN = (6, [WRONG, NO_WRITE], FAULT_IMAGE)
REPAIRED = (1, [WRONG], repaired(FAULT_IMAGE))
CASES += [
    one_run(name, {IMG: FAULT_IMAGE}, [IMG], status, lines, {IMG: after}, fault=fault)
    for name, fault, (status, lines, after) in [
        ("read_error_first_block", Fault(READ_ERROR, 0), NOT_READ),
        ("read_error_later_block", Fault(READ_ERROR, MIDDLE), NOT_READ),
        ("read_error_last_block", Fault(READ_ERROR, FAULT_SIZE - 1), NOT_READ),
        ("read_error_at_end", Fault(READ_ERROR, FAULT_SIZE), NOT_READ),
        ("reads_end_early", Fault(EARLY_END, MIDDLE), NOT_READ),
        ("short_reads", Fault(SHORT_READS, 100), REPAIRED),
        ("write_error_no_space", Fault(WRITE_ERROR, error="ENOSPC"), NOT_WRITTEN),
        ("write_error_io", Fault(WRITE_ERROR, error="EIO"), NOT_WRITTEN),
        ("write_returns_zero", Fault(WRITE_ZERO), NOT_WRITTEN),
        ("position_query_error", Fault(POSITION_ERROR), NOT_WRITTEN),
        ("seek_error", Fault(SEEK_ERROR), NOT_WRITTEN),
        # The end cannot be told, so the reads' end stands for it, as on a device.
        ("end_query_error", Fault(END_ERROR), REPAIRED),
    ]
]
CASES.append(one_run("reads_end_early_after_zero_sum", {IMG: ZERO_HALF}, [IMG], 5, [NO_READ],
                     fault=Fault(EARLY_END, MIDDLE)))

# DOSBox's C: reports a failed host write as done (HOST_WRITE_REPORTED_DONE):
# the program is told its repair was written, and the image is unchanged.
# This holds what DOSBox does, so that a release that reports the failure
# fails it, and the write faults can go back to DOSBox's file system.
CASES.append(Case("write_error_reported_done", {IMG: FAULT_IMAGE}, [
    Run([IMG], 1, [WRONG], fault=Fault(WRITE_ERROR, error="ENOSPC"))],
    {IMG: FAULT_IMAGE}, known_defect=HOST_WRITE_REPORTED_DONE))

BY_NAME = {case.name: case for case in CASES}
assert len(BY_NAME) == len(CASES), "case names must be unique"
# A case that repeats another under a new name tests nothing more: it fails
# as the tests are registered.
if repeats(CASES):
    raise ValueError("; ".join("the case %s repeats %s (the same runs, files and needs)"
                               % pair for pair in repeats(CASES)))

