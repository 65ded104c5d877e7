#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The DOS toolchain configures in any build folder. CMake identifies the
compiler by compiling a file with the toolchain's flags and reading strings
out of the object; an object of link-time optimisation keeps them in
compressed sections beside the path of the folder it was made in, and in
many folders like the ones below CMake then found the compiler but not its
default language standard, and stopped. A project of one line is
configured with the toolchain in fresh folders of the temporary directory,
each with the path of a release made inside host.restricted, where it first
showed; every one must configure.

  python3 -m checks.toolchain_folders --cmake CMAKE --toolchain FILE"""

import os
import subprocess
import tempfile

from harness.report import run_with_options

FOLDERS = 16  # the fault showed in a quarter to two thirds of such folders
SUFFIX = ("ci-final/build/host/tests/restricted/quillfen/build/host/tests/release/"
          "release-e8surn4m/quillfen/build/release/work/quillfen/build/dos")


def toolchain_folders(report, cmake, toolchain):
    with tempfile.TemporaryDirectory(prefix="toolchain-") as top:
        project = os.path.join(top, "project")
        os.makedirs(project)
        with open(os.path.join(project, "CMakeLists.txt"), "w") as out:
            out.write("cmake_minimum_required(VERSION 3.25)\nproject(probe CXX)\n")
        for _ in range(FOLDERS):
            folder = os.path.join(tempfile.mkdtemp(dir=top), SUFFIX)
            done = subprocess.run([cmake, "-S", project, "-B", folder, "--toolchain", toolchain],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True)
            report.check("configured in %s: its status" % folder, done.returncode == 0,
                         (done.returncode, done.stdout.strip().splitlines()[-6:]), 0)


def main():
    run_with_options(__doc__, toolchain_folders, "cmake", "toolchain")


if __name__ == "__main__":
    main()
