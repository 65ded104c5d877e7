#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""A build's release archive, made by `cmake --build --preset NAME --target
package` (as scripts/test does), holds exactly its files: for the host
bin/quillfen, share/man/man1/quillfen.1, README.md and LICENSE in
share/doc/quillfen/ and the CMake package in share/cmake/Quillfen/; for
Windows quillfen.exe, README.txt, QUILLFEN.TXT, LICENSE.TXT and MKROM.BAT;
for DOS QUILLF16.EXE, README.TXT, QUILLFEN.TXT, LICENSE.TXT and MKROM.BAT,
every name 8.3 and upper case. Its licence is the source's LICENSE. Text
files and batch files for Windows and DOS end every line in CR LF. Its
program is the one built, and, unpacked, runs from where the archive puts
it.

  python3 -m checks.release_archive --build host|windows|dos --packages DIR
      --unpacked PATH RUNNER-OPTIONS --work DIR
  PATH: the program's path in the archive; RUNNER-OPTIONS name the program
  built, and how it runs"""

import glob
import os
import tarfile
import zipfile

import runners
from harness import files, packaged
from harness.dos_text import crlf_only, eight_three
from harness.report import run_checks, runner_parser

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PACKAGE_CONFIG = "share/cmake/Quillfen/"
CONTENTS = {
    "host": ("tar.gz", {"bin/quillfen", "share/man/man1/quillfen.1",
                        "share/doc/quillfen/README.md", "share/doc/quillfen/LICENSE"}
             | {PACKAGE_CONFIG + name for name in (
                 "QuillfenConfig.cmake", "QuillfenConfigVersion.cmake", "QuillfenTargets.cmake",
                 "QuillfenTargets-release.cmake", "quillfen_repair.cmake")}),
    "windows": ("zip", {"quillfen.exe", "README.txt", "QUILLFEN.TXT", "LICENSE.TXT",
                        "MKROM.BAT"}),
    "dos": ("zip", {"QUILLF16.EXE", "README.TXT", "QUILLFEN.TXT", "LICENSE.TXT", "MKROM.BAT"}),
}
# Where each archive holds the licence, which MIT asks to go with every copy.
LICENCE = {"host": "share/doc/quillfen/LICENSE", "windows": "LICENSE.TXT", "dos": "LICENSE.TXT"}


def release_archive(report, options, directory):
    kind, wanted = CONTENTS[options.build]
    found = glob.glob(os.path.join(options.packages, "quillfen-*." + kind))
    if not report.expect("quillfen-*.%s archives in %s (build the package target)"
                         % (kind, options.packages), len(found), 1):
        return
    unpack = os.path.join(directory, "unpacked")
    if kind == "zip":
        with zipfile.ZipFile(found[0]) as archive:
            names = set(archive.namelist())
            archive.extractall(unpack)
    else:
        with tarfile.open(found[0]) as archive:
            names = {member.name for member in archive.getmembers() if member.isfile()}
            archive.extractall(unpack)
    report.expect("what %s holds" % os.path.basename(found[0]), sorted(names), sorted(wanted))
    if options.build == "dos":
        report.expect("names not 8.3 upper case", sorted(n for n in names if not eight_three(n)),
                      [])
    licence = os.path.join(unpack, LICENCE[options.build])
    report.expect("%s: the licence's text, its line ends aside" % LICENCE[options.build],
                  files.read(licence).replace(b"\r\n", b"\n") if os.path.exists(licence)
                  else None, files.read(os.path.join(ROOT, "LICENSE")))
    if options.build != "host":
        for name in sorted(n for n in names if n.upper().endswith((".TXT", ".BAT"))):
            text = files.read(os.path.join(unpack, name))
            report.expect("%s: more than 10 lines, every one ending in CR LF" % name,
                          (text.count(b"\n") > 10, crlf_only(text)), (True, True))
    if options.unpacked in names:
        built = options.program
        options.program = os.path.join(unpack, options.unpacked)
        packaged.check_program(report, options.unpacked, runners.make(options), directory, built)


def main():
    options = runner_parser(__doc__)
    options.add_argument("--build", required=True, choices=sorted(CONTENTS))
    options.add_argument("--packages", required=True)
    options.add_argument("--unpacked", required=True)
    options = options.parse_args()
    run_checks(release_archive, options, work=options.work, prefix="archive-")


if __name__ == "__main__":
    main()
