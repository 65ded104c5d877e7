# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The table of cases that every build of quillfen must pass.

Each case lays out files in a fresh directory, runs the program once or more
there, and states what each run prints after the banner, its exit status, and
what the files hold afterwards. File names are 8.3 so that DOS sees them as
they stand, but where a long name is the point.
"""

import random
from dataclasses import dataclass

ALREADY = "The checksum is already correct."
WRONG = "The checksum was wrong."
NO_NAME = "No dang filename specified."
NO_OPEN = "Can't open the stupid file for writing."
EMPTY = "The file is fucking empty."
NO_READ = "Can't read the stupid file."
NO_WRITE = "Can't write the stupid file."
OLD_CPU = "Needs an 80386 or later."

BANNER = ["Quillfen v0.1", "by the Quillfen developers", ""]

# "dosbox-x" is the DOS build under the second DOS, DOSBox-X.
ALL_BUILDS = frozenset({"host", "windows", "dos", "dosbox-x"})
DOS = frozenset({"dos", "dosbox-x"})

DIRECTORY = object()  # a file entry that is a directory instead


@dataclass
class Run:
    args: list            # the arguments after the program's name
    status: int
    line: object          # the result line after the banner, or a list of lines
    command_line: str = None  # a raw command line, where quoting is the point
    fault: str = None     # an injected failure (host build only)
    hold: str = None      # how another program holds the image (Windows only)
    closed_stdout: str = None  # how a parent starts it without standard output
    banner: bool = True   # whether the banner comes before the line


@dataclass
class Case:
    name: str
    files: dict           # name -> bytes, or DIRECTORY
    runs: list
    after: dict = None    # name -> bytes expected afterwards; None: as before
    readonly: tuple = ()  # names made truly unwritable, even for root
    builds: frozenset = ALL_BUILDS
    machine: dict = None  # DOSBox-X settings (cputype, lfn) the case needs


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


IMG = "IMAGE.BIN"
SUM_ZERO = image_with_sum(1000, 0, 1)
FULL_BLOCK = image_with_sum(512, 0x5A, 2)
BLOCK_AND_ONE = image_with_sum(513, 0x33, 3)
LARGE = image_with_sum(200_000, 0x99, 4)
# 0D and 1A inside, and the correction byte itself an LF, CR or EOF byte.
CONTROL_INSIDE = bytes([0x0D, 0x0A, 0x1A, 0x00, 0x1A, 0x0D, 0x41, 0x7F])


def correction_case(name, correction):
    image = with_last(600, 0x00, 10 + correction, (-correction) % 256)
    assert repaired(image)[-1] == correction
    return Case(name, {IMG: image}, [Run([IMG], 1, WRONG)], {IMG: repaired(image)})


CASES = [
    Case("no_argument", {IMG: b"\x01"}, [Run([], 2, NO_NAME)]),
    Case("two_arguments", {IMG: b"\x01"}, [Run([IMG, IMG], 2, NO_NAME)]),
    Case("missing_path", {}, [Run(["NOFILE.BIN"], 3, NO_OPEN)]),
    Case("directory", {"SUBDIR": DIRECTORY}, [Run(["SUBDIR"], 3, NO_OPEN)]),
    Case("read_only_wrong", {IMG: b"\x01\x02\x03"}, [Run([IMG], 3, NO_OPEN)],
         readonly=(IMG,)),
    Case("read_only_correct", {IMG: b"\x01\xff"}, [Run([IMG], 3, NO_OPEN)],
         readonly=(IMG,)),
    Case("empty_file", {IMG: b""}, [Run([IMG], 4, EMPTY)]),
    Case("one_zero_byte", {IMG: b"\x00"}, [Run([IMG], 0, ALREADY)]),
    Case("one_byte", {IMG: b"\x5c"}, [Run([IMG], 1, WRONG)], {IMG: b"\x00"}),
    Case("one_byte_ff", {IMG: b"\xff"}, [Run([IMG], 1, WRONG)], {IMG: b"\x00"}),
    Case("sum_already_zero", {IMG: SUM_ZERO}, [Run([IMG], 0, ALREADY)]),
    Case("full_block", {IMG: FULL_BLOCK}, [Run([IMG], 1, WRONG)],
         {IMG: repaired(FULL_BLOCK)}),
    Case("block_and_one", {IMG: BLOCK_AND_ONE}, [Run([IMG], 1, WRONG)],
         {IMG: repaired(BLOCK_AND_ONE)}),
    Case("three_bytes_twice", {IMG: b"\x01\x02\x03"},
         [Run([IMG], 1, WRONG), Run([IMG], 0, ALREADY)], {IMG: b"\x01\x02\xfd"}),
    correction_case("correction_lf", 0x0A),
    correction_case("correction_cr", 0x0D),
    correction_case("correction_eof", 0x1A),
    Case("control_bytes_inside", {IMG: CONTROL_INSIDE}, [Run([IMG], 1, WRONG)],
         {IMG: repaired(CONTROL_INSIDE)}),
    Case("large_random", {IMG: LARGE}, [Run([IMG], 1, WRONG)], {IMG: repaired(LARGE)}),
    # A name the runtime might take for a wildcard reaches the open as it is.
    Case("wildcard_name", {IMG: b"\x01\x02\x03"}, [Run(["*.BIN"], 3, NO_OPEN)]),
]

# Quoting goes through a real command line, which only Windows and DOS have.
CASES += [
    Case("blank_quoted_dos", {"A": b"\x01", "B": b"\x02"},
         [Run(None, 3, NO_OPEN, command_line='"A B"')], builds=DOS),
    Case("blank_unquoted_dos", {"A": b"\x01", "B": b"\x02"},
         [Run(None, 2, NO_NAME, command_line="A B")], builds=DOS),
    Case("blank_quoted_windows", {"MY ROM.BIN": b"\x01\x02\x03"},
         [Run(None, 1, WRONG, command_line='"MY ROM.BIN"')],
         {"MY ROM.BIN": b"\x01\x02\xfd"}, builds=frozenset({"windows"})),
    Case("blank_unquoted_windows", {"MY ROM.BIN": b"\x01\x02\x03"},
         [Run(None, 2, NO_NAME, command_line="MY ROM.BIN")],
         builds=frozenset({"windows"})),
]

# Another program holds the image open while quillfen runs: it may read it,
# but quillfen must get the only write access.
SHARED = image_with_sum(700, 0x21, 6)
CASES += [
    Case("held_for_writing", {IMG: SHARED}, [Run([IMG], 3, NO_OPEN, hold="write")],
         builds=frozenset({"windows"})),
    Case("held_denying_writes", {IMG: SHARED}, [Run([IMG], 3, NO_OPEN, hold="read-exclusive")],
         builds=frozenset({"windows"})),
    Case("held_for_reading", {IMG: SHARED}, [Run([IMG], 1, WRONG, hold="read-shared")],
         {IMG: repaired(SHARED)}, builds=frozenset({"windows"})),
]

# A parent starts the program with standard output closed (DOS), or with
# no standard output handle at all (Windows: INVALID_HANDLE_VALUE, NULL). The
# image must not take the closed handle's place: it ends exactly repaired or
# exactly unchanged, with the status it would have had, and the output goes
# nowhere.
CASES += [
    Case("stdout_%s_%s" % (way, sum_name), {IMG: image},
         [Run([IMG], status, None, closed_stdout=way)], {IMG: after}, builds=builds)
    for way, builds in [("closed", DOS), ("invalid", frozenset({"windows"})),
                        ("null", frozenset({"windows"}))]
    for sum_name, image, status, after in [("wrong", b"\x01\x02\x03", 1, b"\x01\x02\xfd"),
                                           ("right", b"\x01\x02\xfd", 0, b"\x01\x02\xfd")]
]

# What real DOS machines have and DOSBox 0.74 has not, under DOSBox-X: an
# 8086 and an 80286, which the program refuses before it opens anything, and
# long file names (function 716Ch), or their absence, where the short-name
# open (3Dh) takes over.
LONG = "Long Image Name.rom"
CASES += [
    Case("cpu_" + cputype, {IMG: b"\x01\x02\x03"}, [Run([IMG], 7, OLD_CPU, banner=False)],
         builds=frozenset({"dosbox-x"}), machine={"cputype": cputype})
    for cputype in ("8086", "286")
]
CASES += [
    Case("long_name_quoted", {LONG: b"\x01\x02\x03"},
         [Run(None, 1, WRONG, command_line='"%s"' % LONG)], {LONG: b"\x01\x02\xfd"},
         builds=frozenset({"dosbox-x"}), machine={"lfn": True}),
    Case("long_name_unquoted", {LONG: b"\x01\x02\x03"},
         [Run(None, 2, NO_NAME, command_line=LONG)],
         builds=frozenset({"dosbox-x"}), machine={"lfn": True}),
    Case("long_name_without_lfn", {LONG: b"\x01\x02\x03"},
         [Run(None, 3, NO_OPEN, command_line='"%s"' % LONG)],
         builds=frozenset({"dosbox-x"}), machine={"lfn": False}),
    Case("short_name_without_lfn", {IMG: b"\x01\x02\x03"},
         [Run([IMG], 1, WRONG)], {IMG: b"\x01\x02\xfd"},
         builds=frozenset({"dosbox-x"}), machine={"lfn": False}),
]

# Failures injected into the host build's system calls: the image must stay
# as it was, byte for byte.
FAULT_IMAGE = image_with_sum(1500, 0x42, 5)
CASES += [
    Case("fault_" + fault, {IMG: FAULT_IMAGE}, [Run([IMG], status, line, fault=fault)],
         builds=frozenset({"host"}))
    for fault, status, line in [
        ("first_read", 5, NO_READ),
        ("later_read", 5, NO_READ),
        ("last_read", 5, NO_READ),
        ("position", 6, [WRONG, NO_WRITE]),
        ("seek", 6, [WRONG, NO_WRITE]),
        ("write", 6, [WRONG, NO_WRITE]),
        ("short_write", 6, [WRONG, NO_WRITE]),
    ]
]

BY_NAME = {case.name: case for case in CASES}
assert len(BY_NAME) == len(CASES), "case names must be unique"


def names_for(build):
    return [case.name for case in CASES if build in case.builds]


if __name__ == "__main__":
    import sys
    print(";".join(names_for(sys.argv[1])))
