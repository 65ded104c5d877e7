#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The DOS program's sum of a block is inline assembly, which the proof
reads as a model in C, an instruction to a statement (src/dos_sum.c):
each statement of the model names the instruction it stands for in a
comment that starts "//:". This check disassembles the built program's
load image (objdump -m i8086, from the end of the MZ header on) and
checks that its code holds those instructions, in that order, once, one
after the other, with every jump going to the instruction the model's
label stands at. SUM and COUNT stand for the registers the compiler chose
(an 8-bit one, and a 16-bit one), the same at every use; OFFSET for the
offsets 0 to 31, one instruction each, in order. So the assembly cannot
change without the model, nor the model without the assembly.

  python3 -m checks.dos_sum_instructions --objdump OBJDUMP --source TREE --program EXE"""

import os
import re
import struct
import subprocess

from harness import files
from harness.report import run_with_options

REGISTERS = {"SUM": r"%[abcd][lh]", "COUNT": r"%(?:[abcd]x|si|di|bp)"}
OFFSETS = range(32)


def model_instructions(source):
    """What the model says, in order: ("label", name) and ("instruction",
    text) items, OFFSET expanded."""
    with open(os.path.join(source, "src", "dos_sum.c")) as text:
        model = text.read().partition("#ifdef __FRAMAC__")[2].partition("#else")[0]
    items = []
    for comment in re.findall(r"//: *(.*)$", model, re.M):
        while True:
            label = re.match(r"@(\w+): *", comment)
            if not label:
                break
            items.append(("label", label.group(1)))
            comment = comment[label.end():]
        comment = comment.strip()
        if not comment:
            continue
        if "OFFSET" in comment:
            for offset in OFFSETS:
                items.append(("instruction", comment.replace(
                    "OFFSET", "0x%x" % offset if offset else "")))
        else:
            items.append(("instruction", comment))
    return items


def disassembly(objdump, program):
    """The load image's instructions: [(address, text)], the text as objdump
    writes it, with one blank between mnemonic and operands."""
    data = files.read(program)
    header = struct.unpack("<H", data[8:10])[0] * 16
    listing = subprocess.run([objdump, "-D", "-b", "binary", "-m", "i8086",
                              "--start-address=%d" % header, program], check=True,
                             stdout=subprocess.PIPE, text=True).stdout
    found = []
    for address, text in re.findall(r"^ *([0-9a-f]+):\t[0-9a-f ]+\t(.*)$", listing, re.M):
        found.append((int(address, 16), " ".join(text.split()).replace(", ", ",")))
    return found


def matches(items, code, start, differs=None):
    """Whether the model's instructions are the code's from index start on:
    the registers and labels it bound, or None. Where DIFFERS is a list,
    what differed is appended to it: (instructions that matched, the
    model's instruction, the code's)."""
    bound, labels, jumps = {}, {}, []
    at = start
    for kind, what in items:
        if kind == "label":
            labels[what] = code[at][0] if at < len(code) else None
            continue
        if at >= len(code):
            return None
        if differs is not None:
            differs[:] = [(at - start, what, "0x%x: %s" % code[at])]
        pattern = re.escape(what)
        for name, registers in REGISTERS.items():
            # The register the first use bound, at every later use.
            pattern = pattern.replace(name, re.escape(bound[name]) if name in bound else
                                      "(?P<%s>%s)" % (name, registers))
        target = re.search(r"@(\w+)", what)
        if target:
            pattern = pattern.replace(re.escape(target.group(0)), "0x(?P<target>[0-9a-f]+)")
        found = re.fullmatch(pattern, code[at][1])
        if not found:
            return None
        for name in REGISTERS:
            if name in found.groupdict():
                if bound.setdefault(name, found.group(name)) != found.group(name):
                    return None
        if target:
            jumps.append((target.group(1), int(found.group("target"), 16)))
        at += 1
    if any(labels.get(label) != address for label, address in jumps):
        if differs is not None:
            differs[:] = [(at - start, "the jumps to the model's labels",
                           "; ".join("%s at 0x%s, a jump to 0x%x" % (
                               label, "%x" % labels[label] if labels.get(label) else "?",
                               address) for label, address in jumps))]
        return None
    return bound, labels, at - start


def check(report, objdump, source, program):
    items = model_instructions(source)
    instructions = [what for kind, what in items if kind == "instruction"]
    report.check("the model names its instructions", len(instructions) > len(OFFSETS),
                 len(instructions), "a //: comment for each instruction")
    code = disassembly(objdump, program)
    found = [(start, matches(items, code, start)) for start in range(len(code))]
    found = [(start, match) for start, match in found if match]
    for start, (bound, labels, count) in found:
        print("%s: the sum at 0x%x, %d instructions (SUM %s, COUNT %s; %s)"
              % (program, code[start][0], count, bound.get("SUM"), bound.get("COUNT"),
                 ", ".join("%s 0x%x" % item for item in sorted(labels.items()))))
    if not found:
        # Where the code comes nearest: the place where most of the model
        # matched before an instruction differed.
        nearest = []
        for start in range(len(code)):
            differs = []
            matches(items, code, start, differs)
            if differs and (not nearest or differs[0][0] > nearest[0][0]):
                nearest = differs
        if nearest and nearest[0][0] > 1:
            print("nearest: %d instructions as the model has them, then the model's %s "
                  "where the code has %s" % nearest[0])
    report.check("the program's code holds the model's instructions once, in order, "
                 "with its jumps", len(found) == 1, len(found), 1)


if __name__ == "__main__":
    run_with_options(__doc__, check, "objdump", "source", "program")
