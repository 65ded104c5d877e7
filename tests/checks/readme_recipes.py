#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The recipes in the README's "Calling it from a build" are the example's
own lines: every make, cmake and bat block there must stand, line for line
and in one piece, in the file of examples/option-rom that the firmware tests
run. The sh blocks of "Checking without changing" and "Repairing many" run,
with PROGRAM on the PATH as quillfen: the check passes (status 0) on a
correct image and fails on a wrong one, leaving both as they were and no
file behind; the loop repairs every image of build/ and fails when one of
them fails.

  python3 -m checks.readme_recipes --program PROGRAM [--readme README] --work DIR"""

import os
import re
import shutil
import subprocess
import tempfile

import cases
from harness import files
from harness.report import parser, run_checks

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FILES = {"make": "Makefile", "cmake": "CMakeLists.txt", "bat": "MKROM.BAT"}


def lines_of(text):
    return text.replace("\r\n", "\n").rstrip("\n").split("\n")


def contains(lines, block):
    return any(lines[start:start + len(block)] == block for start in range(len(lines)))


def recipes(report, readme):
    text = open(readme, encoding="utf-8").read()
    section = text.split("## Calling it from a build", 1)[1].split("\n## ", 1)[0]
    blocks = re.findall(r"^```(\w+)\n(.*?)^```$", section, re.M | re.S)
    report.expect("the kinds of block in the section", sorted({kind for kind, _ in blocks}),
                  sorted(FILES))
    for kind, block in blocks:
        name = FILES.get(kind, "?")
        path = os.path.join(ROOT, "examples", "option-rom", name)
        report.check("the %s block (%d lines) stands in examples/option-rom/%s"
                     % (kind, len(lines_of(block)), name),
                     os.path.exists(path) and contains(lines_of(open(path, "rb").read().decode()),
                                                       lines_of(block)),
                     block, "those lines, in one piece, in the file")


def sh_block(text, heading):
    """The one sh block of the README's section of that heading."""
    section = (text.split("\n## %s\n" % heading, 1) + [""])[1].split("\n## ", 1)[0]
    blocks = re.findall(r"^```sh\n(.*?)^```$", section, re.M | re.S)
    return blocks[0] if len(blocks) == 1 else None


def run_block(block, directory, program):
    """The block's status, run by sh in the directory with PROGRAM on the
    PATH as quillfen."""
    bin_directory = os.path.join(directory, ".bin")
    os.makedirs(bin_directory, exist_ok=True)
    shutil.copy(program, os.path.join(bin_directory, "quillfen"))
    done = subprocess.run(["sh", "-c", block], cwd=directory, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True,
                          env=dict(os.environ, PATH=bin_directory + os.pathsep
                                   + os.environ["PATH"]))
    print("$ sh -c <block> in %s\n%s" % (directory, done.stdout))
    shutil.rmtree(bin_directory)
    return done.returncode


def listing(directory):
    return {os.path.relpath(os.path.join(top, name), directory): files.read(os.path.join(top, name))
            for top, _, names in os.walk(directory) for name in names}


def idioms(report, options, work):
    text = open(options.readme, encoding="utf-8").read()
    check, loop = sh_block(text, "Checking without changing"), sh_block(text, "Repairing many")
    if not report.check("one sh block in each of \"Checking without changing\" and "
                        "\"Repairing many\"", check and loop, (check, loop), "two blocks"):
        return
    for what, image, passes in (("correct", cases.THREE_REPAIRED, True),
                                ("wrong", cases.THREE, False)):
        directory = tempfile.mkdtemp(prefix="check-", dir=work)
        files.write(os.path.join(directory, "bios.rom"), image, old=False)
        status = run_block(check, directory, options.program)
        report.expect("the check on a %s bios.rom: whether it passes, and what is left" % what,
                      (status == 0, listing(directory)), (passes, {"bios.rom": image}))
    for what, images, passes in (
            ("a wrong image, a correct one, one with a blank in its name",
             {"a.rom": cases.THREE, "b.rom": cases.THREE_REPAIRED, "c d.rom": cases.THREE},
             True),
            ("a wrong image and an empty one", {"a.rom": cases.THREE, "e.rom": b""}, False)):
        directory = tempfile.mkdtemp(prefix="many-", dir=work)
        os.mkdir(os.path.join(directory, "build"))
        for name, image in images.items():
            files.write(os.path.join(directory, "build", name), image, old=False)
        status = run_block(loop, directory, options.program)
        wanted = {os.path.join("build", name): cases.THREE_REPAIRED if image else b""
                  for name, image in images.items()}
        report.expect("the loop over %s: whether it passes, and the images after it" % what,
                      (status == 0, listing(directory)), (passes, wanted))


def main():
    options = parser(__doc__)
    options.add_argument("--readme", default=os.path.join(ROOT, "README.md"))
    options.add_argument("--program", required=True)
    options.add_argument("--work", required=True)
    options = options.parse_args()
    run_checks(lambda report, work: (recipes(report, options.readme),
                                     idioms(report, options, work)), work=options.work,
               prefix="readme-")


if __name__ == "__main__":
    main()
