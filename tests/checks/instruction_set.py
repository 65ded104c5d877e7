#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The Windows program runs on the processor its build targets, the Pentium
Pro: every instruction of its code must be one that a Pentium Pro has. The
code is every executable section of the PE file, read from its section
table (which must agree with what objdump -h of MinGW-w64's binutils
lists); iced-x86 (the npm package that tests/runners/package-lock.json
pins, run by Node.js: instruction_set.js) decodes each byte of it and names
the CPUID features each instruction needs, and each must be among the
Pentium Pro's.

  python3 -m checks.instruction_set --objdump OBJDUMP --node NODE --program EXE"""

import collections
import json
import os
import re
import struct
import subprocess

from harness.report import Missing, run_with_options

HERE = os.path.dirname(os.path.abspath(__file__))
DECODER = os.path.join(HERE, "instruction_set.js")
# Where npm ci --prefix tests/runners puts the package.
ICED = os.path.join(os.path.dirname(HERE), "runners", "node_modules", "iced-x86")

# iced-x86 rather than Capstone: for every instruction it decodes it names
# the CPUID features that instruction needs, so that a program is judged
# against what the processor has, and an instruction of any extension not
# listed here (SSE's sfence, SSE2's movnti, POPCNT, MOVBE, SEP's sysenter,
# FXSR's fxsave, ...) fails whether or not it names a vector register;
# Capstone's groups leave most of the base instruction set in no group at
# all, which can only be judged as a list of what is forbidden.
#
# The Pentium Pro's instructions, by iced-x86's names of the features:
PENTIUM_PRO = frozenset({
    # The 8086 to the 80486, integer and system instructions (the ones that
    # later processors dropped have features of their own, INTEL8086_ONLY
    # to INTEL486_A_ONLY and MOV_TR, not among these).
    "INTEL8086", "INTEL186", "INTEL286", "INTEL386", "INTEL486",
    # The x87 FPU: fnsetpm, the 80287's, runs as fnop on the 80387 and after.
    "FPU", "FPU287", "FPU387",
    # The Pentium's: cpuid, rdtsc, rdmsr and wrmsr, cmpxchg8b, rsm.
    "CPUID", "TSC", "MSR", "CX8", "SMM",
    # The P6 family's: cmovCC, and with the FPU fcmovCC and f(u)comi(p);
    # rdpmc; nopl and the hint NOPs of 0f 18 to 0f 1f (the prefetches among
    # them are SSE's).
    "CMOV", "RDPMC", "MULTIBYTENOP",
    # pause is f3 90, rep nop, which a processor before the Pentium 4 runs
    # as a nop.
    "PAUSE",
})
# Encodings that iced-x86 reads as an instruction of a later extension and
# a Pentium Pro runs as one it has, by iced-x86's name of the encoding.
# f3 0f bc is tzcnt (BMI1) to a processor that has it and bsf with a REP
# prefix, which it ignores, to one that has not. GCC writes it as rep bsf
# for __builtin_ctz, whose result for a zero source is undefined, so that
# the two agree wherever it is defined; MinGW-w64's printf (its gdtoa)
# holds some. It is allowed as that, not BMI1 as a whole (andn, blsr and
# the rest have no such reading). A build for BMI1 (-mbmi) writes the same
# bytes as tzcnt and may rely on its result for zero: those this check
# cannot tell apart, and judges as bsf too.
RUNS_AS = {
    "Tzcnt_r16_rm16": "bsf",
    "Tzcnt_r32_rm32": "bsf",
}

IMAGE_FILE_MACHINE_I386 = 0x14C
PE32 = 0x10B
IMAGE_SCN_CNT_CODE = 0x00000020
IMAGE_SCN_MEM_EXECUTE = 0x20000000
# What bytes that decode as no instruction at all lack.
NO_INSTRUCTION = "no instruction"
# Fewer instructions than the program's code can be: it is about 8,700
# with MinGW-w64's printf and 2,050 with msvcrt.dll's, most of them the
# runtime's start-up. A file of fewer is not the program.
FEWEST = 1000


def executable_sections(image):
    """[(name, address, bytes)] of a PE32 file for the i386:
    every section that holds code or may be executed, with the address it
    is loaded at and the bytes of the file it is loaded from (those past
    its raw data are zeros that hold no code); None if it is no such file."""
    if image[:2] != b"MZ" or len(image) < 0x40:
        return None
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        return None
    machine, count = struct.unpack_from("<HH", image, pe + 4)
    optional_size = struct.unpack_from("<H", image, pe + 20)[0]
    magic = struct.unpack_from("<H", image, pe + 24)[0]
    if machine != IMAGE_FILE_MACHINE_I386 or magic != PE32:
        return None
    image_base = struct.unpack_from("<I", image, pe + 24 + 28)[0]
    sections = []
    for index in range(count):
        (name, virtual_size, address, raw_size, raw_offset, _, _, _, _,
         flags) = struct.unpack_from("<8sIIIIIIHHI", image, pe + 24 + optional_size + 40 * index)
        if flags & (IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE):
            size = min(virtual_size, raw_size) if virtual_size else raw_size
            sections.append((name.rstrip(b"\0").decode("latin-1"), image_base + address,
                             image[raw_offset:raw_offset + size]))
    return sections


def objdump_code_sections(objdump, program):
    """(name, address, size) of each section that objdump -h flags CODE."""
    dump = subprocess.run([objdump, "-h", program], check=True, stdout=subprocess.PIPE,
                          text=True).stdout
    found = re.findall(r"^\s*\d+\s+(\S+)\s+([0-9a-f]+)\s+([0-9a-f]+)\s+[0-9a-f]+\s+[0-9a-f]+"
                       r"\s+\S+\n\s+([^\n]*)", dump, re.MULTILINE)
    return [(name, int(address, 16), int(size, 16))
            for name, size, address, flags in found if "CODE" in flags.split(", ")]


def function_list(words, at, executable):
    """A list of functions that starts at words[at] (-1, their addresses,
    0): (the addresses, where the words after it start), or None where
    there is none."""
    if at >= len(words) or words[at] != 0xFFFFFFFF:
        return None
    end = at + 1
    while end < len(words) and executable(words[end]):
        end += 1
    if end >= len(words) or words[end] != 0:
        return None
    return list(words[at + 1:end]), end + 1


def constructor_lists(code, address, executable):
    """ld's script for PE ends .text with the lists of global constructors
    and destructors that the runtime's start-up walks, each -1, the
    functions' addresses, 0. Words, not code: they are left out of the
    decoding where they are the section's last bytes. (The address they
    start at, the functions they name), or (None, []) where the section
    does not end with them."""
    for start in range(len(code) - 15):
        if code[start:start + 4] != b"\xff\xff\xff\xff" or (len(code) - start) % 4:
            continue
        words = struct.unpack("<%dI" % ((len(code) - start) // 4), code[start:])
        constructors = function_list(words, 0, executable)
        destructors = constructors and function_list(words, constructors[1], executable)
        if destructors and destructors[1] == len(words):
            return address + start, constructors[0] + destructors[0]
    return None, []


def decode(report, node, sections):
    """Each instruction of the sections, as instruction_set.js says it;
    None where it failed."""
    given = json.dumps([{"name": name, "address": address, "bytes": code.hex()}
                        for name, address, code in sections])
    run = subprocess.run([node, DECODER, ICED], input=given, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True)
    if not report.check("instruction_set.js decoded the code", run.returncode == 0,
                        "status %d: %s" % (run.returncode, run.stderr.strip()), "status 0"):
        return None
    return [json.loads(line) for line in run.stdout.splitlines()]


def lacks(instruction):
    """What a Pentium Pro lacks to run the instruction: the features it
    needs that are not the Pentium Pro's, or a word for bytes that are no
    instruction; empty where it has everything."""
    if instruction["code"] == "INVALID":
        # iced-x86 gives these its 8086 feature: they must fail here.
        return [NO_INSTRUCTION]
    if instruction["code"] in RUNS_AS:
        return []
    return sorted(set(instruction["features"]) - PENTIUM_PRO)


def needs(instruction):
    """What the instruction needs, in words."""
    if instruction["code"] == "INVALID":
        return NO_INSTRUCTION
    return "+".join(instruction["features"])


def shown(instruction):
    return "%#x  %s  %s  %s %s" % (
        instruction["address"], " ".join(re.findall("..", instruction["bytes"])),
        instruction["text"], "is" if instruction["code"] == "INVALID" else "needs",
        needs(instruction))


def counted(what, count):
    if what == NO_INSTRUCTION:
        return "%d that are %s" % (count, NO_INSTRUCTION)
    return "%d that need %s" % (count, what)


def instruction_set(report, objdump, node, program):
    if not os.path.isfile(os.path.join(ICED, "package.json")):
        raise Missing("the npm package iced-x86, which decodes the program's instructions, "
                      "is not installed: npm ci --prefix tests/runners")
    with open(program, "rb") as image:
        sections = executable_sections(image.read())
    if not report.check("the program is a PE32 file for the i386", sections is not None,
                        program, "the MZ and PE headers of a 32-bit x86 Windows program"):
        return
    report.expect("the executable sections of its section table are those objdump -h flags CODE",
                  [(name, address, len(code)) for name, address, code in sections],
                  objdump_code_sections(objdump, program))

    def executable(address):
        return any(start <= address < start + len(code) for _, start, code in sections)

    code_sections = []
    lists = []
    for name, address, code in sections:
        start, functions = constructor_lists(code, address, executable)
        if start is not None:
            lists.append((name, start, functions))
            code = code[:start - address]
        code_sections.append((name, address, code))
    instructions = decode(report, node, code_sections)
    if instructions is None:
        return

    decoded = collections.defaultdict(int)
    for instruction in instructions:
        decoded[instruction["section"]] += len(instruction["bytes"]) // 2
    report.expect("every byte of the code decoded, as far as the constructor lists",
                  dict(decoded), {name: len(code) for name, _, code in code_sections if code})
    starts = {instruction["address"] for instruction in instructions}
    for name, start, functions in lists:
        print("%s ends with the constructor and destructor lists, at %#x: %d words of data, "
              "not decoded" % (name, start, len(functions) + 4))
        report.expect("the functions the lists name start instructions of the code",
                      ["%#x" % function for function in functions if function not in starts], [])

    print("judged %d instructions in %s" % (len(instructions), ", ".join(
        "%s (%#x to %#x)" % (name, address, address + len(code))
        for name, address, code in code_sections)))
    needed = collections.Counter(needs(instruction) for instruction in instructions)
    print("the features they need: " + ", ".join(
        "%s %d" % (features, count) for features, count in needed.most_common()))
    report.check("the decoding found the program's code", len(instructions) > FEWEST,
                 "%d instructions" % len(instructions), "over %d" % FEWEST)

    offending = [instruction for instruction in instructions if lacks(instruction)]
    for instruction in instructions:
        if instruction["code"] in RUNS_AS:
            print("runs as %s on a Pentium Pro: %s" % (RUNS_AS[instruction["code"]],
                                                      shown(instruction)))
    missing = collections.Counter(what for instruction in offending
                                  for what in lacks(instruction))
    if not report.check("every instruction is one a Pentium Pro has", not offending,
                        "%s; the first ten below" % ", ".join(
                            counted(what, count) for what, count in sorted(missing.items())),
                        "each needing only " + " ".join(sorted(PENTIUM_PRO))):
        for instruction in offending[:10]:
            print("    " + shown(instruction))


def main():
    run_with_options(__doc__, instruction_set, "objdump", "node", "program")


if __name__ == "__main__":
    main()
