#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The DOS toolchain configures in any build folder. CMake identifies the
compiler by compiling a file with the flags that the toolchain gives every
compile and reading strings out of the object. An object of link-time
optimisation keeps them only in compressed sections, beside the path of the
folder it was made in, and in some folders CMake then found the compiler
but not its default language standard, and stopped. A project of one line
is configured with the toolchain in a fresh folder: it must configure, and
the object CMake identified the compiler from must hold no LTO section
(readelf -S), whatever the folder.

  python3 -m checks.compiler_identification --cmake CMAKE --toolchain FILE --work DIR"""

import glob
import os
import re
import subprocess

from harness.processes import run_process
from harness.report import need_program, parser, run_checks


def identification(report, options, directory):
    project = os.path.join(directory, "project")
    os.makedirs(project)
    with open(os.path.join(project, "CMakeLists.txt"), "w") as out:
        out.write("cmake_minimum_required(VERSION 3.25)\nproject(probe CXX)\n")
    tree = os.path.join(directory, "build")
    done = run_process([options.cmake, "-S", project, "-B", tree, "--toolchain",
                        options.toolchain], stderr=subprocess.STDOUT, text=True)
    report.expect("configured with the toolchain: its status", done.returncode, 0)
    objects = glob.glob(os.path.join(tree, "CMakeFiles", "*", "CompilerIdCXX", "*.o"))
    if not report.expect("the object CMake identified the compiler from", len(objects), 1):
        print(done.stdout[-3000:])
        return
    sections = run_process([need_program("readelf", "binutils"), "-S", "-W", objects[0]],
                           check=True, text=True).stdout
    report.expect("its LTO sections", re.findall(r"\.gnu\.lto_\S*", sections)[:3], [])


def main():
    options = parser(__doc__)
    for name in ("--cmake", "--toolchain", "--work"):
        options.add_argument(name, required=True)
    options = options.parse_args()
    run_checks(identification, options, work=options.work, prefix="compiler-")


if __name__ == "__main__":
    main()
